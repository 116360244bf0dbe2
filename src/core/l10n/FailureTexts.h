/*
 * Holds the sentences that failureReason() picks from, each as a compile-time constant whose
 * address is the lookup result. The initialisers are positional, in the order key, Kurdish,
 * English, Arabic; swapping two languages would still compile. A new text needs an entry in `all`,
 * and a row in failureReason() before any code can lead to it.
 */
#pragma once

#include "LocalizedText.h"

#include <array>

namespace orvella::core::failureTexts {

// Why a request failed, as a person reads it; set into a page's "Could not …: %1" texts, or shown
// alone. The service's own explanation goes to the log.
inline constexpr LocalizedText notAllowed{
    "failure.notAllowed",
    "هەژمارەکەت ڕێگەی پێنەدراوە ئەمە ببینێت یان بیگۆڕێت.",
    "Your account is not allowed to see or change this.",
    "لا يُسمح لحسابك بعرض هذا أو تغييره.",
};
inline constexpr LocalizedText notFound{
    "failure.notFound",
    "ئەمە چیتر بوونی نییە؛ لەوانەیە سڕابێتەوە.",
    "This no longer exists; it may have been deleted.",
    "لم يعد هذا موجودًا؛ ربما حُذف.",
};
// Serves both Unavailable and DeadlineExceeded, so the wording has to fit a server that refuses as
// well as one that answers too late.
inline constexpr LocalizedText unreachable{
    "failure.unreachable",
    "ناتوانرێت پەیوەندی بە ڕاژەکارەوە بکرێت. پەیوەندییەکەت بپشکنە و دووبارە هەوڵ بدەرەوە.",
    "Cannot reach the server. Check your connection and try again.",
    "تعذّر الوصول إلى الخادم. تحقّق من اتصالك وحاول مرة أخرى.",
};
inline constexpr LocalizedText sessionExpired{
    "failure.sessionExpired",
    "کاتی چوونەژوورەوەکەت بەسەرچووە. تکایە دووبارە چوونەژوورەوە بکە.",
    "Your session has expired. Please sign in again.",
    "انتهت صلاحية جلستك. يرجى تسجيل الدخول مرة أخرى.",
};
// ResourceExhausted does not say whether a rate or a quota ran out, so the sentence names both.
inline constexpr LocalizedText limitReached{
    "failure.limitReached",
    "داواکارییەکان زۆرن یان سنووری بەکارهێنان تێپەڕێنرا. تکایە دواتر هەوڵ بدەرەوە.",
    "Too many requests, or a usage limit was reached. Please try again later.",
    "الطلبات كثيرة جدًا أو تم بلوغ حدّ الاستخدام. يرجى المحاولة لاحقًا.",
};
// Shown for Aborted.
inline constexpr LocalizedText changedMeanwhile{
    "failure.changedMeanwhile",
    "کەسێکی تر لە هەمان کاتدا ئەمەی گۆڕی. تکایە دووبارە هەوڵ بدەرەوە.",
    "Someone else changed this at the same time. Please try again.",
    "غيّر شخص آخر هذا في الوقت نفسه. يرجى المحاولة مرة أخرى.",
};
inline constexpr LocalizedText interrupted{
    "failure.interrupted",
    "داواکارییەکە ڕاگیرا پێش ئەوەی تەواو بێت. تکایە دووبارە هەوڵ بدەرەوە.",
    "The request was stopped before it finished. Please try again.",
    "توقّف الطلب قبل أن يكتمل. يرجى المحاولة مرة أخرى.",
};
// Shared by Internal, Unknown, DataLoss and Unimplemented; the log line's code tells them apart.
inline constexpr LocalizedText unexpected{
    "failure.unexpected",
    "هەڵەیەکی چاوەڕواننەکراو ڕوویدا. تکایە دواتر هەوڵ بدەرەوە.",
    "An unexpected error occurred. Please try again later.",
    "حدث خطأ غير متوقع. يرجى المحاولة لاحقًا.",
};

// The element type and length are deduced from the list, so adding an address is enough.
inline constexpr std::array all{&notAllowed,   &notFound,         &unreachable, &sessionExpired,
                                &limitReached, &changedMeanwhile, &interrupted, &unexpected};

} // namespace orvella::core::failureTexts
