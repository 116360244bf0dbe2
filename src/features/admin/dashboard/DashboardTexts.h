/*
 * Holds the dashboard's and its password dialogs' texts as compile-time constants, each with a key
 * followed by the Kurdish, English and Arabic wording. Code refers to a text by its constant and
 * the language is picked when it is displayed. Being inline, each constant has one address in the
 * whole program, so the pointers kept in tables such as the list at the end refer to the same
 * objects everywhere. That list has to be extended by hand with every new text.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::admin::dashboard::texts {

using core::LocalizedText;

// Shown in place of the whole content while the view is starting up. A single count that is still
// running shows a ring on its card instead.
inline constexpr LocalizedText loading{"dashboard.loading", "بار دەکرێت...", "Loading...", "جارٍ التحميل..."};
// Replaces the whole dashboard when there is no school ID. A count that fails puts an error on its
// own card and doesn't lead here.
inline constexpr LocalizedText unavailable{
    "dashboard.unavailable", "داشبۆرد بەردەست نییە بەهۆی هەڵەیەک لە ڕێکخستنەکاندا.",
    "Dashboard is unavailable due to a configuration error.", "لوحة التحكم غير متاحة بسبب خطأ في الإعدادات."};
inline constexpr LocalizedText overview{"dashboard.overview", "پوختەی گشتی", "Dashboard Overview",
                                        "نظرة عامة"};
// %1: the chat page's own lock message.
inline constexpr LocalizedText chatLocked{"dashboard.chatLocked", "گفتوگۆ قوفڵ کراوە: %1",
                                          "Chat is locked: %1", "الدردشة مقفلة: %1"};

// The seven count labels from here to admins are matched to their counts by position in the view's
// label table, not by key. Reordering the declarations here changes nothing, while reordering that
// table would put labels on the wrong numbers.
inline constexpr LocalizedText activeStudents{"dashboard.count.activeStudents", "قوتابییە چالاکەکان",
                                              "Active Students", "الطلاب النشطون"};
inline constexpr LocalizedText totalClasses{"dashboard.count.totalClasses", "کۆی پۆلەکان", "Total Classes",
                                            "إجمالي الصفوف"};
inline constexpr LocalizedText totalTeachers{"dashboard.count.totalTeachers", "کۆی مامۆستایان",
                                             "Total Teachers", "إجمالي المعلمين"};
inline constexpr LocalizedText registeredParents{"dashboard.count.registeredParents",
                                                 "دایک و باوکە تۆمارکراوەکان", "Registered Parents",
                                                 "أولياء الأمور المسجلون"};
inline constexpr LocalizedText archivedStudents{"dashboard.count.archivedStudents", "قوتابییە ئەرشیفکراوەکان",
                                                "Archived Students", "الطلاب المؤرشفون"};
inline constexpr LocalizedText unlinkedStudents{"dashboard.count.unlinkedStudents", "قوتابییە نەبەستراوەکان",
                                                "Unlinked Students", "الطلاب غير المرتبطين"};
inline constexpr LocalizedText admins{"dashboard.count.admins", "بەڕێوەبەران", "Admins", "المسؤولون"};

// The heading above the toggle; the two texts after it are the toggle's segments.
inline constexpr LocalizedText mode{"dashboard.mode", "دۆخ", "Mode", "الوضع"};
// View is passed as segment 0 and edit as segment 1. The click handler and the redraw rely on that
// order, so the two must not trade places there.
inline constexpr LocalizedText view{"dashboard.mode.view", "بینین", "View", "عرض"};
inline constexpr LocalizedText edit{"dashboard.mode.edit", "دەستکاری", "Edit", "تعديل"};
// Shown once the mode has been switched on, after the unlock or the set-password dialog was
// accepted.
inline constexpr LocalizedText editModeEnabled{"dashboard.editModeEnabled", "دۆخی دەستکاری چالاک کرا.",
                                               "Edit Mode enabled.", "تم تفعيل وضع التعديل."};
// Shown when Edit is chosen and no user is signed in. No profile is read and no dialog opens in
// that case.
inline constexpr LocalizedText noCurrentUser{
    "dashboard.noCurrentUser", "هەڵە: نەتوانرا بەکارهێنەری ئێستا بناسرێتەوە.",
    "Error: Could not identify current user.", "خطأ: تعذّر التعرّف على المستخدم الحالي."};

inline constexpr LocalizedText unlockTitle{"dashboard.unlock.title", "وشەی نهێنی بنووسە بۆ دەستکاریکردن",
                                           "Enter Password to Edit", "أدخل كلمة المرور للتعديل"};
inline constexpr LocalizedText password{"dashboard.unlock.password", "وشەی نهێنی", "Password", "كلمة المرور"};
inline constexpr LocalizedText unlock{"dashboard.unlock.unlock", "کردنەوەی قوفڵ", "Unlock", "فتح القفل"};
// Its key names no particular dialog, and the change dialog uses it for its cancel button, so the
// wording should stay neutral.
inline constexpr LocalizedText cancel{"dashboard.cancel", "هەڵوەشاندنەوە", "Cancel", "إلغاء"};
inline constexpr LocalizedText changePassword{"dashboard.unlock.changePassword", "گۆڕینی وشەی نهێنی",
                                              "Change Password", "تغيير كلمة المرور"};
inline constexpr LocalizedText incorrectPassword{"dashboard.unlock.incorrect", "وشەی نهێنی هەڵەیە.",
                                                 "Incorrect password.", "كلمة المرور غير صحيحة."};

inline constexpr LocalizedText setTitle{"dashboard.set.title", "دانانی وشەی نهێنیی دۆخی دەستکاری",
                                        "Set Edit Mode Password", "تعيين كلمة مرور وضع التعديل"};
// The change dialog labels its second field with this text too, although the key says "set". A new
// wording has to fit there as well.
inline constexpr LocalizedText newPassword{"dashboard.set.newPassword", "وشەی نهێنیی نوێ", "New Password",
                                           "كلمة المرور الجديدة"};
inline constexpr LocalizedText confirmPassword{"dashboard.set.confirmPassword", "دووپاتکردنەوەی وشەی نهێنی",
                                               "Confirm Password", "تأكيد كلمة المرور"};
inline constexpr LocalizedText setPassword{"dashboard.set.setPassword", "دانانی وشەی نهێنی", "Set Password",
                                           "تعيين كلمة المرور"};
// %1: the minimum length, formatted by the UI locale.
inline constexpr LocalizedText tooShort{
    "dashboard.password.tooShort", "وشەی نهێنیی نوێ دەبێت لانیکەم %1 پیت بێت.",
    "New password must be at least %1 characters.", "يجب أن تتكون كلمة المرور الجديدة من %1 أحرف على الأقل."};
inline constexpr LocalizedText mismatch{"dashboard.password.mismatch", "وشە نهێنییەکان وەک یەک نین.",
                                        "Passwords do not match.", "كلمتا المرور غير متطابقتين."};
// A lead-in, not a full sentence: it ends with a colon and a space in all three languages so that
// details can follow. Keep that ending when editing a translation.
inline constexpr LocalizedText failedToSet{"dashboard.set.failed", "دانانی وشەی نهێنی سەرکەوتوو نەبوو: ",
                                           "Failed to set password: ", "فشل تعيين كلمة المرور: "};

inline constexpr LocalizedText changeTitle{"dashboard.change.title", "گۆڕینی وشەی نهێنیی دۆخی دەستکاری",
                                           "Change Edit Mode Password", "تغيير كلمة مرور وضع التعديل"};
inline constexpr LocalizedText oldPassword{"dashboard.change.oldPassword", "وشەی نهێنیی کۆن", "Old Password",
                                           "كلمة المرور القديمة"};
// Separate from confirmPassword because the change dialog also has a field for the old password,
// and the label must say which one is to be repeated.
inline constexpr LocalizedText confirmNewPassword{"dashboard.change.confirmNewPassword",
                                                  "دووپاتکردنەوەی وشەی نهێنیی نوێ", "Confirm New Password",
                                                  "تأكيد كلمة المرور الجديدة"};
inline constexpr LocalizedText saveChanges{"dashboard.change.save", "پاشەکەوتکردنی گۆڕانکارییەکان",
                                           "Save Changes", "حفظ التغييرات"};
// Passed to the field by address, which works because these constants live as long as the program.
inline constexpr LocalizedText incorrectOldPassword{"dashboard.change.incorrectOld",
                                                    "وشەی نهێنیی کۆن هەڵەیە.", "Incorrect old password.",
                                                    "كلمة المرور القديمة غير صحيحة."};
// The change dialog resolves this text before it starts storing, so the message appears in the
// language that was active when Save was pressed.
inline constexpr LocalizedText passwordChanged{"dashboard.change.done", "وشەی نهێنی بە سەرکەوتوویی گۆڕدرا.",
                                               "Password changed successfully.",
                                               "تم تغيير كلمة المرور بنجاح."};
// Handed to the storing step as the lead-in for a failure, with the same colon and space at the
// end as failedToSet. The dialog stays open after such a failure.
inline constexpr LocalizedText failedToChange{
    "dashboard.change.failed",
    "گۆڕینی وشەی نهێنی سەرکەوتوو نەبوو: ", "Failed to change password: ", "فشل تغيير كلمة المرور: "};

// Pointers to all 36 texts above, for code that needs to go through them as a set. The array takes
// its size from the entries, so a forgotten text still compiles and is simply absent from the
// list. The order differs slightly from the declarations (chatLocked comes second), so look texts
// up by key or constant, not by position.
inline constexpr std::array all{&loading,
                                &chatLocked,
                                &unavailable,
                                &overview,
                                &activeStudents,
                                &totalClasses,
                                &totalTeachers,
                                &registeredParents,
                                &archivedStudents,
                                &unlinkedStudents,
                                &admins,
                                &mode,
                                &view,
                                &edit,
                                &editModeEnabled,
                                &noCurrentUser,
                                &unlockTitle,
                                &password,
                                &unlock,
                                &cancel,
                                &changePassword,
                                &incorrectPassword,
                                &setTitle,
                                &newPassword,
                                &confirmPassword,
                                &setPassword,
                                &tooShort,
                                &mismatch,
                                &failedToSet,
                                &changeTitle,
                                &oldPassword,
                                &confirmNewPassword,
                                &saveChanges,
                                &incorrectOldPassword,
                                &passwordChanged,
                                &failedToChange};

} // namespace orvella::features::admin::dashboard::texts
