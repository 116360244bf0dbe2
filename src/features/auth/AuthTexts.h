/*
 * Holds the wordings of sign-in, password reset and the login page as compile-time constants. Each
 * one is a key, "auth." plus the constant's own name, followed by the Kurdish, English and Arabic
 * wording in that order. The choice of language happens at the point of use, so LoginPage can keep
 * a pointer to a text and word it afresh after a language change. Such pointers stay valid because
 * the constants live as long as the program, and inline gives the whole program one object per
 * text. The array at the end gathers pointers to them.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::auth::texts {

using core::LocalizedText;

// Sign-in failures returned by AuthService.
inline constexpr LocalizedText userNotFound{"auth.userNotFound", "هیچ بەکارهێنەرێک بەم ئیمەیڵە نەدۆزرایەوە.",
                                            "No user found for that email.",
                                            "لم يتم العثور على مستخدم بهذا البريد الإلكتروني."};
// Blames the password alone, so it fits only a failure where the account is known to exist;
// invalidCredential is the wording that leaves this open.
inline constexpr LocalizedText wrongPassword{"auth.wrongPassword", "وشەی نهێنیی ئەم بەکارهێنەرە هەڵەیە.",
                                             "Wrong password provided for that user.",
                                             "كلمة المرور المدخلة لهذا المستخدم غير صحيحة."};
// Words a failure that came back from signing in. The form's own check of the address uses
// enterValidEmail instead.
inline constexpr LocalizedText invalidEmail{"auth.invalidEmail", "شێوازی ناونیشانی ئیمەیڵەکە هەڵەیە.",
                                            "The email address is badly formatted.",
                                            "صيغة عنوان البريد الإلكتروني غير صحيحة."};
// Asks the user to check both e-mail and password, without saying which of them was wrong.
inline constexpr LocalizedText invalidCredential{
    "auth.invalidCredential", "زانیارییەکانی چوونەژوورەوە هەڵەن. تکایە ئیمەیڵ و وشەی نهێنییەکەت بپشکنە.",
    "Invalid credentials. Please check your email and password.",
    "بيانات تسجيل الدخول غير صحيحة. يرجى التحقق من بريدك الإلكتروني وكلمة المرور."};
// Unlike unexpected, this one invites another attempt.
inline constexpr LocalizedText unexpectedTryAgain{
    "auth.unexpectedTryAgain", "هەڵەیەکی چاوەڕواننەکراو ڕوویدا. تکایە دووبارە هەوڵ بدەرەوە.",
    "An unexpected error occurred. Please try again.", "حدث خطأ غير متوقع. يرجى المحاولة مرة أخرى."};

// Password-reset failures returned by AuthService.
inline constexpr LocalizedText resetUserNotFound{
    "auth.resetUserNotFound",
    "هیچ بەکارهێنەرێک بەم ئیمەیڵە نەدۆزرایەوە. ناتوانرێت بەستەری ڕێکخستنەوە بنێردرێت.",
    "No user found for that email. Cannot send reset link.",
    "لم يتم العثور على مستخدم بهذا البريد الإلكتروني. تعذّر إرسال رابط إعادة التعيين."};
// Names the operation that failed but gives no cause.
inline constexpr LocalizedText resetFailed{
    "auth.resetFailed", "ناردنی ئیمەیڵی ڕێکخستنەوەی وشەی نهێنی سەرکەوتوو نەبوو.",
    "Failed to send password reset email.", "فشل إرسال رسالة إعادة تعيين كلمة المرور."};
// A complete sentence with a full stop. Where a description is to follow,
// unexpectedErrorWithDetail is the one to use, since it ends in a colon and a space.
inline constexpr LocalizedText unexpected{"auth.unexpected", "هەڵەیەکی چاوەڕواننەکراو ڕوویدا.",
                                          "An unexpected error occurred.", "حدث خطأ غير متوقع."};

// The login page.
inline constexpr LocalizedText login{"auth.login", "چوونەژوورەوە", "Login", "تسجيل الدخول"};
inline constexpr LocalizedText email{"auth.email", "ئیمەیڵ", "Email", "البريد الإلكتروني"};
inline constexpr LocalizedText password{"auth.password", "وشەی نهێنی", "Password", "كلمة المرور"};
inline constexpr LocalizedText rememberMe{"auth.rememberMe", "منت لەبیر بێت", "Remember Me", "تذكرني"};
inline constexpr LocalizedText forgotPassword{"auth.forgotPassword", "وشەی نهێنیت لەبیر چووە؟",
                                              "Forgot Password?", "هل نسيت كلمة المرور؟"};
// Names what a click will do, not the present state: it is the tooltip while the password is
// hidden.
inline constexpr LocalizedText showPassword{"auth.showPassword", "پیشاندانی وشەی نهێنی", "Show password",
                                            "إظهار كلمة المرور"};
// The counterpart of showPassword, used while the password can be read.
inline constexpr LocalizedText hidePassword{"auth.hidePassword", "شاردنەوەی وشەی نهێنی", "Hide password",
                                            "إخفاء كلمة المرور"};
// Appears under the e-mail field when it is blank after trimming.
inline constexpr LocalizedText enterEmail{"auth.enterEmail", "تکایە ئیمەیڵەکەت بنووسە",
                                          "Please enter your email", "يرجى إدخال بريدك الإلكتروني"};
// Used in two places: under the e-mail field after a sign-in attempt, and in the page's error line
// after "Forgot Password?".
inline constexpr LocalizedText enterValidEmail{"auth.enterValidEmail", "تکایە ئیمەیڵێکی دروست بنووسە",
                                               "Please enter a valid email address",
                                               "يرجى إدخال عنوان بريد إلكتروني صالح"};
// A password of nothing but spaces gets this text too, because the form trims before it tests.
inline constexpr LocalizedText enterPassword{"auth.enterPassword", "تکایە وشەی نهێنییەکەت بنووسە",
                                             "Please enter your password", "يرجى إدخال كلمة المرور"};
// Shown in the page's error line, not under the field, when a reset is asked for with a blank
// e-mail.
inline constexpr LocalizedText enterEmailToReset{
    "auth.enterEmailToReset", "تکایە ئیمەیڵەکەت بنووسە بۆ ڕێکخستنەوەی وشەی نهێنی.",
    "Please enter your email to reset password.", "يرجى إدخال بريدك الإلكتروني لإعادة تعيين كلمة المرور."};
// %1: the e-mail address.
inline constexpr LocalizedText resetEmailSentTo{
    "auth.resetEmailSentTo", "ئیمەیڵی ڕێکخستنەوەی وشەی نهێنی بۆ %1 نێردرا.",
    "Password reset email sent to %1.", "تم إرسال رسالة إعادة تعيين كلمة المرور إلى %1."};
// After a "Remember Me" sign-in on a machine without a secure credential store.
inline constexpr LocalizedText passwordNotRemembered{
    "auth.passwordNotRemembered",
    "نەتوانرا وشەی نهێنییەکەت لەسەر ئەم ئامێرە پاشەکەوت بکرێت. ئیمەیڵەکەت هەر پاشەکەوت دەکرێت.",
    "Your password could not be remembered on this machine. Your email will still be remembered.",
    "تعذّر حفظ كلمة المرور على هذا الجهاز. سيبقى بريدك الإلكتروني محفوظًا."};
// Followed by the error's description.
inline constexpr LocalizedText unexpectedErrorWithDetail{
    "auth.unexpectedErrorWithDetail",
    "هەڵەیەکی چاوەڕواننەکراو ڕوویدا: ", "An unexpected error occurred: ", "حدث خطأ غير متوقع: "};

// Lists the addresses of the 22 texts above, in the order of their declaration. The array's size
// follows from the list, but nothing ties the list to the declarations: a new text must be added
// here by hand, and one left out still compiles and works on the page.
inline constexpr std::array all{
    &userNotFound,
    &wrongPassword,
    &invalidEmail,
    &invalidCredential,
    &unexpectedTryAgain,
    &resetUserNotFound,
    &resetFailed,
    &unexpected,
    &login,
    &email,
    &password,
    &rememberMe,
    &forgotPassword,
    &showPassword,
    &hidePassword,
    &enterEmail,
    &enterValidEmail,
    &enterPassword,
    &enterEmailToReset,
    &resetEmailSentTo,
    &passwordNotRemembered,
    &unexpectedErrorWithDetail,
};

} // namespace orvella::features::auth::texts
