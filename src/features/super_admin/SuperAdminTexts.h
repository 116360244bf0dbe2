/*
 * Holds the wording of the operator's screens as compile-time constants, with two helpers that
 * turn a constant or a failure into a QString. Each constant is built by english(), which puts one
 * string into every language slot, so the slot a reader picks makes no difference. Some strings
 * are patterns with %1 or %2: text() returns them unfilled, and the caller has to put the values
 * in with QString::arg before showing them. The constants only word rules and outcomes; they check
 * nothing and send nothing.
 */
#pragma once

#include "core/l10n/FailureText.h"
#include "core/l10n/LocalizedText.h"

#include <QString>

namespace orvella::features::super_admin::texts {

// The platform operator's pages are in English in every language: each text carries its English
// words in all three places, so the page kit can show it, and none is in the translated tables.
constexpr core::LocalizedText english(const char *key, const char *text)
{
    // The key comes first and the language slots follow: consoleTitle becomes "superadmin.title"
    // followed by "Superadmin Console" three times. A change in the order of LocalizedText's
    // members would put words where the key belongs.
    return {key, text, text, text};
}

// Console and list.
inline constexpr core::LocalizedText consoleTitle = english("superadmin.title", "Superadmin Console");
inline constexpr core::LocalizedText signOut = english("superadmin.signOut", "Sign Out");
inline constexpr core::LocalizedText back = english("superadmin.back", "Back");
inline constexpr core::LocalizedText noSchools =
    english("superadmin.noSchools", "No schools found. Add one to get started!");
// %1 takes the detail of the error. Shown without arg(), the marker itself would appear on screen.
inline constexpr core::LocalizedText errorWith = english("superadmin.error", "Error: %1");
inline constexpr core::LocalizedText unnamedSchool = english("superadmin.unnamedSchool", "Unnamed School");
// %1 takes the prefix: "ABC" gives "Prefix: ABC".
inline constexpr core::LocalizedText prefixLine = english("superadmin.prefix", "Prefix: %1");
inline constexpr core::LocalizedText schoolActions = english("superadmin.actions", "School actions");
inline constexpr core::LocalizedText deactivateSchool = english("superadmin.deactivate", "Deactivate School");
inline constexpr core::LocalizedText activateSchool = english("superadmin.activate", "Activate School");
inline constexpr core::LocalizedText deleteSchool = english("superadmin.delete", "Delete School");
inline constexpr core::LocalizedText addNewSchool = english("superadmin.add", "Add New School");
inline constexpr core::LocalizedText cancel = english("superadmin.cancel", "Cancel");

// Creation dialog.
inline constexpr core::LocalizedText createTitle =
    english("superadmin.create.title", "Create New School & First Admin");
inline constexpr core::LocalizedText schoolDetails =
    english("superadmin.create.schoolDetails", "School Details");
inline constexpr core::LocalizedText schoolName = english("superadmin.create.schoolName", "School Name");
inline constexpr core::LocalizedText schoolNameRequired =
    english("superadmin.create.schoolNameRequired", "School name is required");
// The length and the capitals are stated here and again in prefixFormat. If the rule changes, both
// texts must change with the check that applies it.
inline constexpr core::LocalizedText schoolPrefix =
    english("superadmin.create.prefix", "School Prefix (3 Capital Letters)");
// Words the case of an empty prefix; prefixFormat words the case of one that is present but has
// the wrong shape, such as "AB" or "abc".
inline constexpr core::LocalizedText prefixRequired =
    english("superadmin.create.prefixRequired", "Prefix is required");
inline constexpr core::LocalizedText prefixFormat =
    english("superadmin.create.prefixFormat", "Must be exactly 3 capital letters");
inline constexpr core::LocalizedText firstAdmin =
    english("superadmin.create.firstAdmin", "First Admin Account");
inline constexpr core::LocalizedText adminFullName =
    english("superadmin.create.adminName", "Admin Full Name");
inline constexpr core::LocalizedText adminNameRequired =
    english("superadmin.create.adminNameRequired", "Admin name is required");
inline constexpr core::LocalizedText adminEmail = english("superadmin.create.adminEmail", "Admin Email");
// One message serves both a missing address and a malformed one, unlike the prefix, which has a
// text for each case.
inline constexpr core::LocalizedText emailRequired =
    english("superadmin.create.emailRequired", "A valid email is required");
// %1 takes the temporary password; the quotation marks around it belong to the text, so pass the
// bare value. The literal pieces are joined without a separator, so the space that ends the first
// piece is what keeps "it" and "on" apart.
inline constexpr core::LocalizedText temporaryPasswordNote =
    english("superadmin.create.note",
            "The admin will be created with a temporary password: \"%1\". They will be required to change it "
            "on first login.");
inline constexpr core::LocalizedText create = english("superadmin.create.create", "Create");
// A complete sentence with its own "Error:", so it must not be wrapped in errorWith, which would
// print that word twice.
inline constexpr core::LocalizedText prefixTaken =
    english("superadmin.create.prefixTaken", "Error: A school with this prefix already exists.");
// Promises only that the request went out. The school may not be in the list yet when this is
// shown, so the wording must not claim that it exists.
inline constexpr core::LocalizedText creationSent =
    english("superadmin.create.sent", "School creation request sent. It will appear shortly.");
// %1 takes the detail. The lead-in differs from errorWith, so the two are not interchangeable on
// screen.
inline constexpr core::LocalizedText errorOccurred =
    english("superadmin.errorOccurred", "An error occurred: %1");

// School actions.
inline constexpr core::LocalizedText deactivateTitle =
    english("superadmin.deactivate.title", "Deactivate School?");
// %1 takes the school's name, placed between quotation marks that are already in the text. The
// same holds for activateText and deleteText.
inline constexpr core::LocalizedText deactivateText = english(
    "superadmin.deactivate.text",
    "This will disable access for all users of \"%1\". They will not be able to sign in. Are you sure?");
inline constexpr core::LocalizedText deactivateConfirm =
    english("superadmin.deactivate.confirm", "Deactivate");
inline constexpr core::LocalizedText activateTitle = english("superadmin.activate.title", "Activate School?");
inline constexpr core::LocalizedText activateText =
    english("superadmin.activate.text", "This will re-enable access for all users of \"%1\".");
inline constexpr core::LocalizedText activateConfirm = english("superadmin.activate.confirm", "Activate");
inline constexpr core::LocalizedText deleteTitle = english("superadmin.delete.title", "DELETE School?");
// Names what is lost and that it cannot be undone, because this is the operator's warning before
// the request. Keep the list in step with what deletion really removes.
inline constexpr core::LocalizedText deleteText =
    english("superadmin.delete.text",
            "WARNING: This action is irreversible. All data, including users, classes, students, and storage "
            "files for \"%1\" will be permanently deleted. Are you absolutely sure?");
inline constexpr core::LocalizedText deletePermanently =
    english("superadmin.deletePermanently", "DELETE PERMANENTLY");
// %1 takes the action as a verb and %2 the school: "delete" and "Hill" give "Request sent to
// delete school: Hill." Swapping the arguments still compiles but yields nonsense.
inline constexpr core::LocalizedText requestSent =
    english("superadmin.requestSent", "Request sent to %1 school: %2.");

// Overview.
inline constexpr core::LocalizedText schoolOverview = english("superadmin.overview", "School Overview");
// The count labels from here to adminAccounts have no marker, so the number has to be shown beside
// the label and cannot be filled into it.
inline constexpr core::LocalizedText activeStudents =
    english("superadmin.count.activeStudents", "Active Students");
inline constexpr core::LocalizedText totalClasses = english("superadmin.count.classes", "Total Classes");
inline constexpr core::LocalizedText totalTeachers = english("superadmin.count.teachers", "Total Teachers");
inline constexpr core::LocalizedText registeredParents =
    english("superadmin.count.parents", "Registered Parents");
inline constexpr core::LocalizedText archivedStudents =
    english("superadmin.count.archived", "Archived Students");
inline constexpr core::LocalizedText unlinkedStudents =
    english("superadmin.count.unlinked", "Unlinked Students");
inline constexpr core::LocalizedText adminAccounts = english("superadmin.count.admins", "Admin Accounts");
// Has no marker, so a failure's detail has to be shown separately, for example through
// failureText().
inline constexpr core::LocalizedText errorLoadingData =
    english("superadmin.count.error", "Error loading data");

// Accounts.
inline constexpr core::LocalizedText adminsTitle = english("superadmin.admins.title", "Admins - %1");
inline constexpr core::LocalizedText teachersTitle = english("superadmin.teachers.title", "Teachers - %1");
inline constexpr core::LocalizedText noAdmins =
    english("superadmin.admins.empty", "No admins found for this school.");
inline constexpr core::LocalizedText noTeachers =
    english("superadmin.teachers.empty", "No teachers found for this school.");
inline constexpr core::LocalizedText unnamed = english("superadmin.unnamed", "Unnamed");
inline constexpr core::LocalizedText noEmail = english("superadmin.noEmail", "No Email");
inline constexpr core::LocalizedText resetPassword = english("superadmin.reset", "Reset Password");
inline constexpr core::LocalizedText resetTitle = english("superadmin.reset.title", "Reset Password?");
// %1 takes the account and %2 the new password. Fill both with one arg(a, b) call: in chained
// calls, a "%2" inside the first value would itself be taken for a marker and replaced.
inline constexpr core::LocalizedText resetText =
    english("superadmin.reset.text",
            "This will reset the password for \"%1\" to \"%2\". They will be required to change it on their "
            "next login.\n\nDo you want to continue?");
inline constexpr core::LocalizedText resetConfirm = english("superadmin.reset.confirm", "Continue");
inline constexpr core::LocalizedText removeEditMode =
    english("superadmin.removeEditMode", "Remove Edit Mode");
inline constexpr core::LocalizedText removeEditModeTitle =
    english("superadmin.removeEditMode.title", "Remove Edit Mode?");
// %1 takes the account's name. The "\n\n" sets the question apart as its own paragraph, which
// works in a plain-text label; rich text would fold it into a space.
inline constexpr core::LocalizedText removeEditModeText = english(
    "superadmin.removeEditMode.text",
    "This will remove the edit mode password for \"%1\". They will need to set a new one inside their "
    "app to make changes.\n\nAre you sure?");
inline constexpr core::LocalizedText removeEditModeConfirm =
    english("superadmin.removeEditMode.confirm", "Confirm");
inline constexpr core::LocalizedText deleteAdmin = english("superadmin.deleteAdmin", "Delete Admin Account");
inline constexpr core::LocalizedText deleteAdminTitle =
    english("superadmin.deleteAdmin.title", "DELETE Admin Account?");
inline constexpr core::LocalizedText deleteAdminText = english(
    "superadmin.deleteAdmin.text",
    "WARNING: This will permanently delete the account for \"%1\". This action is irreversible.\n\nAre "
    "you absolutely sure you want to continue?");
// States why the deletion is refused; whoever offers the deletion must count the admins, since
// nothing here does.
inline constexpr core::LocalizedText lastAdmin =
    english("superadmin.deleteAdmin.last", "Cannot delete the last admin");
inline constexpr core::LocalizedText resetSent =
    english("superadmin.reset.sent", "Password reset request sent successfully.");
// The failure texts of the account actions carry no marker and no closing full stop, so a detail
// has to be appended; arg() would find nothing to replace.
inline constexpr core::LocalizedText resetFailed =
    english("superadmin.reset.failed", "Failed to send password reset request");
inline constexpr core::LocalizedText removeEditModeSent =
    english("superadmin.removeEditMode.sent", "Request to remove edit mode sent successfully.");
inline constexpr core::LocalizedText removeEditModeFailed =
    english("superadmin.removeEditMode.failed", "Failed to send request to remove edit mode");
inline constexpr core::LocalizedText deleteAdminSent =
    english("superadmin.deleteAdmin.sent", "Admin account deletion request sent.");
inline constexpr core::LocalizedText deleteAdminFailed =
    english("superadmin.deleteAdmin.failed", "Failed to send admin deletion request");

} // namespace orvella::features::super_admin::texts

namespace orvella::features::super_admin {

// Reads the English slot whatever language the application uses. For the constants above any slot
// would do, but a translated text passed in here also comes out in English. Markers are left in
// place for the caller's arg().
inline QString text(const core::LocalizedText &english)
{
    return QString::fromUtf8(english.en);
}

// A failure as the operator reads it: in English, like the rest of these pages.
template <typename Failure> QString failureText(const Failure &failure)
{
    // The language is fixed to "en" instead of being taken from the current choice. Being a
    // template, this accepts whichever failure types core::failureText has an overload for; other
    // types fail to compile.
    return core::failureText(failure, core::AppLocalizations::load(QStringLiteral("en")));
}

} // namespace orvella::features::super_admin
