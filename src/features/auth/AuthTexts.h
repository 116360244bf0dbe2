#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::auth::texts {

using core::LocalizedText;

// Sign-in failures returned by AuthService.
inline constexpr LocalizedText userNotFound{"auth.userNotFound", "هیچ بەکارهێنەرێک بەم ئیمەیڵە نەدۆزرایەوە.",
                                            "No user found for that email.",
                                            "لم يتم العثور على مستخدم بهذا البريد الإلكتروني."};
inline constexpr LocalizedText wrongPassword{
    "auth.wrongPassword", "وشەی نهێنی هەڵە بۆ ئەم بەکارهێنەرە نووسراوە.",
    "Wrong password provided for that user.", "كلمة المرور المدخلة لهذا المستخدم غير صحيحة."};
inline constexpr LocalizedText invalidEmail{"auth.invalidEmail", "شێوازی ناونیشانی ئیمەیڵەکە هەڵەیە.",
                                            "The email address is badly formatted.",
                                            "عنوان البريد الإلكتروني منسّق بشكل غير صحيح."};
inline constexpr LocalizedText invalidCredential{
    "auth.invalidCredential", "زانیارییەکانی چوونەژوورەوە هەڵەن. تکایە ئیمەیڵ و وشەی نهێنییەکەت بپشکنە.",
    "Invalid credentials. Please check your email and password.",
    "بيانات الاعتماد غير صالحة. يرجى التحقق من بريدك الإلكتروني وكلمة المرور."};
inline constexpr LocalizedText unexpectedTryAgain{
    "auth.unexpectedTryAgain", "هەڵەیەکی چاوەڕواننەکراو ڕوویدا. تکایە دووبارە هەوڵ بدەرەوە.",
    "An unexpected error occurred. Please try again.", "حدث خطأ غير متوقع. يرجى المحاولة مرة أخرى."};

// Password-reset failures returned by AuthService.
inline constexpr LocalizedText resetUserNotFound{
    "auth.resetUserNotFound",
    "هیچ بەکارهێنەرێک بەم ئیمەیڵە نەدۆزرایەوە. ناتوانرێت بەستەری ڕێکخستنەوە بنێردرێت.",
    "No user found for that email. Cannot send reset link.",
    "لم يتم العثور على مستخدم بهذا البريد الإلكتروني. تعذّر إرسال رابط إعادة التعيين."};
inline constexpr LocalizedText resetFailed{
    "auth.resetFailed", "ناردنی ئیمەیڵی ڕێکخستنەوەی وشەی نهێنی سەرکەوتوو نەبوو.",
    "Failed to send password reset email.", "فشل إرسال رسالة إعادة تعيين كلمة المرور."};
inline constexpr LocalizedText unexpected{"auth.unexpected", "هەڵەیەکی چاوەڕواننەکراو ڕوویدا.",
                                          "An unexpected error occurred.", "حدث خطأ غير متوقع."};

// The login page.
inline constexpr LocalizedText login{"auth.login", "چوونەژوورەوە", "Login", "تسجيل الدخول"};
inline constexpr LocalizedText email{"auth.email", "ئیمەیڵ", "Email", "البريد الإلكتروني"};
inline constexpr LocalizedText password{"auth.password", "وشەی نهێنی", "Password", "كلمة المرور"};
inline constexpr LocalizedText rememberMe{"auth.rememberMe", "لەبیرم بهێڵەوە", "Remember Me", "تذكرني"};
inline constexpr LocalizedText forgotPassword{"auth.forgotPassword", "وشەی نهێنیت لەبیر چووە؟",
                                              "Forgot Password?", "هل نسيت كلمة المرور؟"};
inline constexpr LocalizedText showPassword{"auth.showPassword", "پیشاندانی وشەی نهێنی", "Show password",
                                            "إظهار كلمة المرور"};
inline constexpr LocalizedText hidePassword{"auth.hidePassword", "شاردنەوەی وشەی نهێنی", "Hide password",
                                            "إخفاء كلمة المرور"};
inline constexpr LocalizedText enterEmail{"auth.enterEmail", "تکایە ئیمەیڵەکەت بنووسە",
                                          "Please enter your email", "يرجى إدخال بريدك الإلكتروني"};
inline constexpr LocalizedText enterValidEmail{
    "auth.enterValidEmail", "تکایە ناونیشانێکی ئیمەیڵی دروست بنووسە", "Please enter a valid email address",
    "يرجى إدخال عنوان بريد إلكتروني صالح"};
inline constexpr LocalizedText enterPassword{"auth.enterPassword", "تکایە وشەی نهێنییەکەت بنووسە",
                                             "Please enter your password", "يرجى إدخال كلمة المرور"};
inline constexpr LocalizedText enterEmailToReset{
    "auth.enterEmailToReset", "تکایە ئیمەیڵەکەت بنووسە بۆ ڕێکخستنەوەی وشەی نهێنی.",
    "Please enter your email to reset password.", "يرجى إدخال بريدك الإلكتروني لإعادة تعيين كلمة المرور."};
// Followed by a space, the e-mail address and a full stop.
inline constexpr LocalizedText resetEmailSentTo{
    "auth.resetEmailSentTo", "ئیمەیڵی ڕێکخستنەوەی وشەی نهێنی نێردرا بۆ", "Password reset email sent to",
    "تم إرسال رسالة إعادة تعيين كلمة المرور إلى"};
// Followed by the error's description.
inline constexpr LocalizedText unexpectedErrorWithDetail{
    "auth.unexpectedErrorWithDetail",
    "هەڵەیەکی چاوەڕواننەکراو ڕوویدا: ", "An unexpected error occurred: ", "حدث خطأ غير متوقع: "};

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
    &unexpectedErrorWithDetail,
};

} // namespace orvella::features::auth::texts
