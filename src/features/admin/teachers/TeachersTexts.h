/*
 * Holds the wording of the teachers section as compile-time constants: a stable key, then the
 * Kurdish, English and Arabic text in that order. A few fallbacks are plain English strings and
 * stand outside this scheme. Texts with %1 or %2 are templates in the style of QString::arg, so
 * the translations of one text must carry the same markers. The pointer list at the end gathers
 * the translated texts so that code can walk over them without knowing their names. A new text
 * therefore needs both its own constant and an entry in that list.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <QString>
#include <array>

namespace orvella::features::admin::teachers::texts {

using core::LocalizedText;

// One term per concept (Kurdish / Arabic): Unnamed «بێناو»; index «ئیندێکس» / «فهرس»; the application
// «بەرنامە»; Retry «دووبارە هەوڵ بدەرەوە» / «إعادة المحاولة»; assignments «پۆل و وانەکان» / «التعيينات».

// Fallbacks that the platform keeps in English in every language.
inline const QString notAvailable = QStringLiteral("N/A");
// These fallbacks are QString objects, not LocalizedText, so they have no key, and a pointer to
// one cannot join the list at the end, whose elements must share one type.
inline const QString thisTeacher = QStringLiteral("This teacher");
inline const QString unnamedSubjectEnglish = QStringLiteral("Unnamed Subject");
// Same English wording as unnamedTeacher below, which is translated. Using this one leaves an
// English name on a Kurdish or Arabic screen, and a change of wording has to be made in both to
// keep English consistent.
inline const QString unnamedTeacherEnglish = QStringLiteral("Unnamed Teacher");

// Page.
inline constexpr LocalizedText loading{"teachers.loading", "بار دەکرێت...", "Loading...", "جارٍ التحميل..."};
// Long texts are split into adjacent literals that the compiler joins. The commas alone separate
// the languages, so a comma lost between two of them would fuse two translations into one. Each
// piece also has to carry its own space at the break.
inline constexpr LocalizedText unavailable{
    "teachers.unavailable",
    "بەڕێوەبردنی مامۆستایان بەردەست نییە بەهۆی هەڵەیەک لە ڕێکخستنەکاندا. تکایە پەیوەندی بە تیمی "
    "پشتگیرییەوە بکە.",
    "Teacher management is unavailable due to a configuration error. Please contact support.",
    "إدارة المعلمين غير متاحة بسبب خطأ في الإعدادات. يرجى التواصل مع فريق الدعم."};
// Worded for the whole section rather than one tab, since TeachersPage counts as available only
// while it holds a school id.
inline constexpr LocalizedText schoolIdMissing{
    "teachers.schoolIdMissing",
    "هەڵەی مەترسیدار: ناسنامەی قوتابخانە نەدۆزرایەوە. تایبەتمەندییەکانی مامۆستایان ناچالاکن. پەیوەندی بە "
    "تیمی پشتگیرییەوە بکە.",
    "CRITICAL: School Identifier missing. Teacher features are disabled. Contact support.",
    "خطأ حرج: معرّف المدرسة مفقود. ميزات المعلمين معطّلة. تواصل مع فريق الدعم."};
// The Kurdish and Arabic texts equal those of tabManage; only the English differs. The separate
// keys let the page title and the tab caption change independently.
inline constexpr LocalizedText title{"teachers.title", "بەڕێوەبردنی مامۆستایان", "Teacher Management",
                                     "إدارة المعلمين"};
// The three tab captions follow the order of TeachersPage::Tab: manage 0, assign 1, moderators 2.
// Keep each caption paired with its index if a tab is added or moved.
inline constexpr LocalizedText tabManage{"teachers.tab.manage", "بەڕێوەبردنی مامۆستایان", "Manage Teachers",
                                         "إدارة المعلمين"};
inline constexpr LocalizedText tabAssign{"teachers.tab.assign", "دیاریکردن بۆ پۆلەکان", "Assign to Classes",
                                         "التعيين للصفوف"};
inline constexpr LocalizedText tabModerators{"teachers.tab.moderators", "چاودێران", "Moderators", "المشرفون"};

// Teacher list.
inline constexpr LocalizedText indexMissing{
    "teachers.list.indexMissing",
    "هەڵە: ئیندێکسی Firestore بۆ مامۆستایان نییە. بۆ بەستەری دروستکردنی، سەیری کۆنسۆڵی هەڵەدۆزینەوەی VS Code "
    "بکە.\nوردەکاری: %1",
    "Error: Missing Firestore index for Teachers. Please check the VS Code Debug Console for a link to "
    "create it.\nDetails: %1",
    "خطأ: فهرس Firestore الخاص بالمعلمين مفقود. يرجى مراجعة وحدة تحكم التصحيح في VS Code للحصول على رابط "
    "لإنشائه.\nالتفاصيل: %1"};
// Unlike indexMissing this has no marker, so the cause of the failure cannot be shown in the
// message. The text sends the reader to the console, which is useful only if the caller writes the
// error there.
inline constexpr LocalizedText listFailed{
    "teachers.list.failed", "هەڵەیەک ڕوویدا لە هێنانی مامۆستایان. سەیری کۆنسۆڵ بکە.",
    "An error occurred fetching teachers. Check console.", "حدث خطأ أثناء جلب المعلمين. راجع وحدة التحكم."};
// For a read that succeeded with no teachers. A failed read needs listFailed or indexMissing
// instead, or the admin would take an error for an empty school.
inline constexpr LocalizedText noTeachers{
    "teachers.list.empty", "هێشتا هیچ پرۆفایلێکی مامۆستا بۆ قوتابخانەکە زیاد نەکراوە.",
    "No teacher profiles have been added to the school yet.", "لم تتم إضافة أي معلم إلى المدرسة بعد."};
inline constexpr LocalizedText unnamedTeacher{"teachers.unnamed", "مامۆستای بێناو", "Unnamed Teacher",
                                              "معلم بدون اسم"};
// Translated, unlike notAvailable, which reads "N/A" in every language. The two are not
// interchangeable for a missing value.
inline constexpr LocalizedText noEmail{"teachers.noEmail", "ئیمەیڵ نییە", "No Email",
                                       "لا يوجد بريد إلكتروني"};
inline constexpr LocalizedText editTeacher{"teachers.row.edit", "دەستکاریکردنی مامۆستا", "Edit teacher",
                                           "تعديل المعلم"};
inline constexpr LocalizedText deleteTeacher{"teachers.row.delete", "سڕینەوەی مامۆستا", "Delete teacher",
                                             "حذف المعلم"};
inline constexpr LocalizedText addNewTeacher{"teachers.add", "زیادکردنی مامۆستای نوێ", "Add New Teacher",
                                             "إضافة معلم جديد"};
// The key says fab where the constant says view mode, so a search by one will not find the other.
// Renaming the constant is harmless to the key, but renaming the key changes what lookups by key
// must use.
inline constexpr LocalizedText disabledInViewMode{"teachers.fab.disabled", "لە دۆخی بینیندا ناچالاکە",
                                                  "Disabled in View Mode", "معطّل في وضع العرض"};

// Add and edit dialogs.
inline constexpr LocalizedText fullNameLabel{"teachers.dialog.fullName", "ناوی تەواوی مامۆستا",
                                             "Teacher's Full Name", "الاسم الكامل للمعلم"};
// The label says that the address is used to log in, which is why the edit dialog's
// emailCannotChange shows it as fixed.
inline constexpr LocalizedText emailLabel{"teachers.dialog.email", "ئیمەیڵی مامۆستا (بۆ چوونەژوورەوە)",
                                          "Teacher's Email (for login)",
                                          "البريد الإلكتروني للمعلم (لتسجيل الدخول)"};
// The marker takes the password itself, so the filled text is as sensitive as the password and
// should stay out of logs.
inline constexpr LocalizedText temporaryPassword{"teachers.dialog.temporaryPassword", "وشەی نهێنیی کاتی: %1",
                                                 "Temporary Password: %1", "كلمة المرور المؤقتة: %1"};
inline constexpr LocalizedText changeOnFirstLogin{
    "teachers.dialog.changeOnFirstLogin", "(مامۆستا دەبێت لە یەکەم چوونەژوورەوەدا ئەمە بگۆڕێت.)",
    "(Teacher should change this on first login.)", "(يجب على المعلم تغييرها عند أول تسجيل دخول.)"};
// Keyed under the dialogs in general, not under adding or editing, so a new wording reaches each
// dialog that uses it.
inline constexpr LocalizedText cancel{"teachers.dialog.cancel", "هەڵوەشاندنەوە", "Cancel", "إلغاء"};
inline constexpr LocalizedText saveTeacher{"teachers.dialog.saveTeacher", "پاشەکەوتکردنی مامۆستا",
                                           "Save Teacher", "حفظ المعلم"};
// Covers a blank name, a blank email or both with one message, so the caller need not tell these
// cases apart. An email that is filled in but malformed has its own text, invalidEmail.
inline constexpr LocalizedText enterNameAndEmail{
    "teachers.dialog.enterBoth", "تکایە هەردوو ناو و ئیمەیڵ بنووسە.", "Please enter both name and email.",
    "يرجى إدخال الاسم والبريد الإلكتروني معًا."};
inline constexpr LocalizedText invalidEmail{"teachers.dialog.invalidEmail", "تکایە ئیمەیڵێکی دروست بنووسە",
                                            "Please enter a valid email address",
                                            "يرجى إدخال عنوان بريد إلكتروني صالح"};
// Speaks of a request, not of a finished account: the backend creates the account later, so the
// teacher may still be absent from the list when this appears. Wording that claims the account
// exists would be wrong at that moment.
inline constexpr LocalizedText creationSent{
    "teachers.add.sent", "داواکاریی دروستکردنی مامۆستا نێردرا! هەژمارەکە بەم زووانە دەردەکەوێت.",
    "Teacher creation request sent! The account will appear shortly.",
    "تم إرسال طلب إنشاء المعلم! سيظهر الحساب قريبًا."};
// The marker takes the reason. With "timeout" the English reads "Failed to send request: timeout".
// Unfilled, the user would see a literal %1.
inline constexpr LocalizedText requestFailed{"teachers.add.failed", "ناردنی داواکاری سەرکەوتوو نەبوو: %1",
                                             "Failed to send request: %1", "فشل إرسال الطلب: %1"};
inline constexpr LocalizedText editTeacherName{"teachers.edit.title", "دەستکاریکردنی ناوی مامۆستا",
                                               "Edit Teacher Name", "تعديل اسم المعلم"};
// The marker takes the current email, shown for information only. Editing covers the name, so the
// checks and results that follow speak of the name and the teacher's details.
inline constexpr LocalizedText emailCannotChange{"teachers.edit.email", "ئیمەیڵ: %1 (لێرە ناگۆڕدرێت)",
                                                 "Email: %1 (cannot be changed here)",
                                                 "البريد الإلكتروني: %1 (لا يمكن تغييره هنا)"};
inline constexpr LocalizedText saveChanges{"teachers.edit.save", "پاشەکەوتکردنی گۆڕانکارییەکان",
                                           "Save Changes", "حفظ التغييرات"};
inline constexpr LocalizedText nameEmpty{"teachers.edit.nameEmpty", "ناو نابێت بەتاڵ بێت.",
                                         "Name cannot be empty.", "لا يمكن أن يكون الاسم فارغًا."};
inline constexpr LocalizedText teacherUpdated{"teachers.edit.done", "زانیارییەکانی مامۆستا نوێکرانەوە!",
                                              "Teacher details updated!", "تم تحديث بيانات المعلم!"};
// Has no marker, in contrast to requestFailed. Calling arg on it would insert nothing and make Qt
// print a warning about the missing argument.
inline constexpr LocalizedText updateFailed{"teachers.edit.failed", "نوێکردنەوەی مامۆستا سەرکەوتوو نەبوو.",
                                            "Failed to update teacher.", "فشل تحديث المعلم."};

// Deleting.
inline constexpr LocalizedText confirmDeletion{"teachers.delete.title", "دووپاتکردنەوەی سڕینەوەی مامۆستا",
                                               "Confirm Teacher Deletion", "تأكيد حذف المعلم"};
// Two markers: with "Sara" and "T7" the question names "Sara (T7)". Fill both in one arg call;
// with chained calls a %2 inside the first value would be replaced by the second. The text also
// tells the admin that the Firebase Authentication account is a separate matter, so it has to
// change if deletion ever covers that account.
inline constexpr LocalizedText confirmDeletionText{
    "teachers.delete.text",
    "ئایا دڵنیایت کە دەتەوێت مامۆستا \"%1 (%2)\" بسڕیتەوە؟\n\nئەمە پرۆفایلەکەی لە بەرنامەکە لادەبات. ئەگەر "
    "لابردنی تەواو پێویست بێت، دەبێت هەژمارەکەی لە Firebase Authentication بە جیا لە کۆنسۆڵی Firebase "
    "بسڕدرێتەوە.\n\nسڕینەوەی پرۆفایلەکەی لە بەرنامەکەدا ناگەڕێتەوە.",
    "Are you sure you want to delete the teacher \"%1 (%2)\"?\n\nThis will remove their profile from the "
    "app. Their Firebase Authentication account will need to be deleted separately from the Firebase "
    "console if full removal is required.\n\nThis action cannot be undone for the app profile.",
    "هل أنت متأكد من أنك تريد حذف المعلم \"%1 (%2)\"؟\n\nسيؤدي هذا إلى إزالة ملفه الشخصي من التطبيق. يجب حذف "
    "حسابه في Firebase Authentication بشكل منفصل من وحدة تحكم Firebase إذا كانت الإزالة الكاملة "
    "مطلوبة.\n\nلا يمكن التراجع عن حذف ملفه الشخصي في التطبيق."};
inline constexpr LocalizedText deleteProfile{"teachers.delete.action", "سڕینەوەی پرۆفایل", "Delete Profile",
                                             "حذف الملف الشخصي"};
// Says that the profile was deleted, not the account, in line with what confirmDeletionText
// announces. The quotation marks around the marker belong to the text, so pass the bare name.
inline constexpr LocalizedText profileDeleted{"teachers.delete.done", "پرۆفایلی مامۆستا \"%1\" سڕایەوە.",
                                              "Teacher \"%1\" profile deleted.",
                                              "تم حذف الملف الشخصي للمعلم \"%1\"."};
inline constexpr LocalizedText deleteFailed{"teachers.delete.failed", "هەڵە لە سڕینەوەی \"%1\".",
                                            "Error deleting \"%1\".", "خطأ في حذف \"%1\"."};

// Assignments.
inline constexpr LocalizedText selectTeacher{"teachers.assign.select", "مامۆستا هەڵبژێرە", "Select Teacher",
                                             "اختر المعلم"};
// Near twin of choosePromoteHint on the moderators tab, but this one speaks of assigning classes.
// Separate keys keep a change on one tab from reaching the other.
inline constexpr LocalizedText chooseTeacherHint{
    "teachers.assign.hint", "مامۆستایەک هەڵبژێرە بۆ دیاریکردنی پۆل", "Choose a teacher to assign classes",
    "اختر معلمًا لتعيين الصفوف"};
// Its key ends in none, while the key ending in selectFirst belongs to pleaseSelectTeacher. Go by
// the key, not the constant's name, when matching translations.
inline constexpr LocalizedText selectTeacherFirst{
    "teachers.assign.none", "تکایە مامۆستایەک هەڵبژێرە بۆ بینین و بەڕێوەبردنی ئەو پۆلانەی بۆی دیاری کراون.",
    "Please select a teacher to view and manage their class assignments.",
    "يرجى اختيار معلم لعرض الصفوف المعيّنة له وإدارتها."};
// The name stands at the end of the sentence. A Latin name in the Kurdish or Arabic text runs
// against the reading direction, so it may need direction isolation before it is inserted.
inline constexpr LocalizedText assignClassesFor{"teachers.assign.classesFor", "دیاریکردنی پۆل بۆ: %1",
                                                "Assign classes for: %1", "تعيين الصفوف للمعلم: %1"};
inline constexpr LocalizedText unnamedClass{"teachers.assign.unnamedClass", "پۆلی بێناو", "Unnamed Class",
                                            "صف بدون اسم"};
// States only that none were found, while noSubjects says that none have been added yet. Neither
// fits a failed read; assignmentsNotLoaded is for that case.
inline constexpr LocalizedText noClasses{"teachers.assign.noClasses", "هیچ پۆلێک نەدۆزرایەوە.",
                                         "No classes found.", "لم يتم العثور على أي صفوف."};
inline constexpr LocalizedText assignSubjectsFor{"teachers.assign.subjectsFor", "دیاریکردنی وانە بۆ %1",
                                                 "Assign Subjects for %1", "تعيين المواد للمعلم %1"};
inline constexpr LocalizedText noSubjects{"teachers.assign.noSubjects", "هێشتا هیچ وانەیەک زیاد نەکراوە.",
                                          "No subjects have been added yet.", "لم تتم إضافة أي مواد بعد."};
inline constexpr LocalizedText updateAssignments{"teachers.assign.update", "نوێکردنەوەی پۆل و وانەکان",
                                                 "Update Assignments", "تحديث التعيينات"};
inline constexpr LocalizedText saving{"teachers.assign.saving", "پاشەکەوت دەکرێت...", "Saving...",
                                      "جارٍ الحفظ..."};
// The short request for a missing choice. The longer selectTeacherFirst also explains what
// choosing a teacher will show.
inline constexpr LocalizedText pleaseSelectTeacher{"teachers.assign.selectFirst",
                                                   "تکایە مامۆستایەک هەڵبژێرە.", "Please select a teacher.",
                                                   "يرجى اختيار معلم."};
inline constexpr LocalizedText assignmentsUpdated{
    "teachers.assign.done", "پۆلەکانی مامۆستا بە سەرکەوتوویی نوێکرانەوە!",
    "Teacher class assignments updated successfully!", "تم تحديث تعيينات صفوف المعلم بنجاح!"};
// For a save that failed, with the reason in the marker. A failed load has assignmentsNotLoaded,
// which makes a promise about saving that would not fit here.
inline constexpr LocalizedText assignmentsFailed{
    "teachers.assign.failed", "هەڵە لە نوێکردنەوەی پۆل و وانەکانی مامۆستا: %1",
    "Error updating assignments: %1", "خطأ في تحديث التعيينات: %1"};
// The text promises that saving stays disabled until the lists load, so whoever shows it must keep
// the save action off for that long. The marker sits before the line break, which leaves the
// promise on a line of its own however long the reason is.
inline constexpr LocalizedText assignmentsNotLoaded{
    "teachers.assign.notLoaded",
    "مامۆستایان، پۆلەکان یان وانەکان بار نەکران: %1\nتا بار دەکرێن پاشەکەوتکردن ناچالاکە.",
    "The teachers, classes or subjects could not be loaded: %1\nSaving is disabled until they load.",
    "تعذّر تحميل المعلمين أو الصفوف أو المواد: %1\nالحفظ معطّل حتى يتم تحميلها."};
// The key carries no tab name, so the text is not bound to the assignments it is listed with.
inline constexpr LocalizedText retry{"teachers.retry", "دووبارە هەوڵ بدەرەوە", "Retry", "إعادة المحاولة"};

// Moderators.
inline constexpr LocalizedText promoteTeacher{"teachers.moderators.promote", "بەرزکردنەوەی مامۆستا",
                                              "Promote a Teacher", "ترقية معلم"};
// Promises that the teacher role is kept, so a promotion has to add the moderator right beside
// that role and not replace it.
inline constexpr LocalizedText promoteExplanation{
    "teachers.moderators.explanation",
    "مامۆستایەک هەڵبژێرە بۆ پێدانی دەسەڵاتی چاودێری. ڕۆڵی مامۆستایی خۆی دەپارێزێت.",
    "Select a teacher to grant them moderator privileges. They will retain their teacher role.",
    "اختر معلمًا لمنحه صلاحيات المشرف. سيحتفظ بدوره كمعلم."};
inline constexpr LocalizedText selectATeacher{"teachers.moderators.select", "مامۆستایەک هەڵبژێرە",
                                              "Select a Teacher", "اختر معلمًا"};
inline constexpr LocalizedText choosePromoteHint{"teachers.moderators.hint",
                                                 "مامۆستایەک بۆ بەرزکردنەوە هەڵبژێرە",
                                                 "Choose a teacher to promote", "اختر معلمًا لترقيته"};
// A bare verb that means little out of context and can collide with other names. Qualify it as
// texts::set rather than importing the whole namespace.
inline constexpr LocalizedText set{"teachers.moderators.set", "دانان", "Set", "تعيين"};
inline constexpr LocalizedText currentModerators{"teachers.moderators.current", "چاودێرانی ئێستا",
                                                 "Current Moderators", "المشرفون الحاليون"};
// Separate from unnamedTeacher although a moderator here is also a teacher, so the same nameless
// person reads differently in the two lists.
inline constexpr LocalizedText unnamedModerator{"teachers.moderators.unnamed", "چاودێری بێناو",
                                                "Unnamed Moderator", "مشرف بدون اسم"};
inline constexpr LocalizedText removeModerator{"teachers.moderators.remove", "لابردنی چاودێر",
                                               "Remove Moderator", "إزالة المشرف"};
inline constexpr LocalizedText noModerators{"teachers.moderators.empty", "هێشتا هیچ چاودێرێک دیاری نەکراوە.",
                                            "No moderators have been assigned yet.",
                                            "لم يتم تعيين أي مشرفين بعد."};
// Names nobody, as does moderatorRemoved, so both can be shown without looking up the teacher's
// name.
inline constexpr LocalizedText promoted{"teachers.moderators.promoted", "مامۆستاکە کرا بە چاودێر.",
                                        "Teacher promoted to moderator.", "تمت ترقية المعلم إلى مشرف."};
// Reports the loss of the moderator status only; profileDeleted is the text for a teacher who was
// removed.
inline constexpr LocalizedText moderatorRemoved{"teachers.moderators.removed", "دۆخی چاودێری لابرا.",
                                                "Moderator status removed.", "تمت إزالة صفة المشرف."};
// For failed reads; a failed promotion or removal would be misdescribed by it and fits errorWith
// better.
inline constexpr LocalizedText fetchFailed{"teachers.moderators.fetchFailed", "هەڵە لە هێنانی زانیاری: %1",
                                           "Error fetching data: %1", "خطأ في جلب البيانات: %1"};
// The key is teachers.error without a tab name, so it serves as the general form although it is
// listed with the moderators. The marker carries the whole explanation, and an empty value would
// leave just "Error: ".
inline constexpr LocalizedText errorWith{"teachers.error", "هەڵە: %1", "Error: %1", "خطأ: %1"};

// The element type and the length are deduced from the entries, so adding a text needs no count to
// be updated, but an entry of another type stops compilation. Nothing checks for a forgotten text:
// it would still work where it is used by name and be absent from any walk over this list. The
// pointers stay valid for the whole run because the texts have static storage.
inline constexpr std::array all{&loading,
                                &unavailable,
                                &schoolIdMissing,
                                &title,
                                &tabManage,
                                &tabAssign,
                                &tabModerators,
                                &indexMissing,
                                &listFailed,
                                &noTeachers,
                                &unnamedTeacher,
                                &noEmail,
                                &editTeacher,
                                &deleteTeacher,
                                &addNewTeacher,
                                &disabledInViewMode,
                                &fullNameLabel,
                                &emailLabel,
                                &temporaryPassword,
                                &changeOnFirstLogin,
                                &cancel,
                                &saveTeacher,
                                &enterNameAndEmail,
                                &invalidEmail,
                                &creationSent,
                                &requestFailed,
                                &editTeacherName,
                                &emailCannotChange,
                                &saveChanges,
                                &nameEmpty,
                                &teacherUpdated,
                                &updateFailed,
                                &confirmDeletion,
                                &confirmDeletionText,
                                &deleteProfile,
                                &profileDeleted,
                                &deleteFailed,
                                &selectTeacher,
                                &chooseTeacherHint,
                                &selectTeacherFirst,
                                &assignClassesFor,
                                &unnamedClass,
                                &noClasses,
                                &assignSubjectsFor,
                                &noSubjects,
                                &updateAssignments,
                                &saving,
                                &pleaseSelectTeacher,
                                &assignmentsUpdated,
                                &assignmentsFailed,
                                &assignmentsNotLoaded,
                                &retry,
                                &promoteTeacher,
                                &promoteExplanation,
                                &selectATeacher,
                                &choosePromoteHint,
                                &set,
                                &currentModerators,
                                &unnamedModerator,
                                &removeModerator,
                                &noModerators,
                                &promoted,
                                &moderatorRemoved,
                                &fetchFailed,
                                &errorWith};

} // namespace orvella::features::admin::teachers::texts
