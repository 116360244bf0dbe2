/*
 * Checks how failureText turns an exception into the sentence a user sees. One group of errors is
 * replaced by a translated sentence while the original detail goes to the log; the other group is
 * shown as written and logs nothing. Each check passes an exception pointer and a language, then
 * looks at both the returned text and a LogCapture opened just before the call.
 */
#include "core/l10n/FailureText.h"

#include "cloud/CloudError.h"
#include "core/log/LogCapture.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvella;
using namespace orvella::core;

namespace {

// Carries two markers for the checks below: "L140", which must reach the log but not the user, and
// a bearer token starting with "eyJ", which must reach neither.
const QString ruleTrace = QStringLiteral("evaluation error at L140:24 for 'list' @ L140, false for 'list' @ "
                                         "L141 (Bearer eyJhbGciOiJub25lIn0.eyJ1aWQiOiJ1MSJ9.)");

// Runs ten codes in three languages with the same technical detail, so differences in the result
// come from the code and the language alone.
TEST(FailureText, ServiceRefusalsReadAsSentencesInEachLanguageAndTheDetailGoesToTheLog)
{
    struct Case {
        const char *code;
        const char *en;
        const char *ar;
        const char *ku;
    };
    // Some codes share a sentence on purpose: "unavailable" and "deadline-exceeded" both read as a
    // connection problem, and "internal" and "unknown" both as an unexpected error. Changing one
    // of these texts means changing both rows.
    const Case cases[] = {
        {"permission-denied", "Your account is not allowed to see or change this.",
         "لا يُسمح لحسابك بعرض هذا أو تغييره.", "هەژمارەکەت ڕێگەی پێنەدراوە ئەمە ببینێت یان بیگۆڕێت."},
        {"not-found", "This no longer exists; it may have been deleted.", "لم يعد هذا موجودًا؛ ربما حُذف.",
         "ئەمە چیتر بوونی نییە؛ لەوانەیە سڕابێتەوە."},
        {"unavailable", "Cannot reach the server. Check your connection and try again.",
         "تعذّر الوصول إلى الخادم. تحقّق من اتصالك وحاول مرة أخرى.",
         "ناتوانرێت پەیوەندی بە ڕاژەکارەوە بکرێت. پەیوەندییەکەت بپشکنە و دووبارە هەوڵ بدەرەوە."},
        {"deadline-exceeded", "Cannot reach the server. Check your connection and try again.",
         "تعذّر الوصول إلى الخادم. تحقّق من اتصالك وحاول مرة أخرى.",
         "ناتوانرێت پەیوەندی بە ڕاژەکارەوە بکرێت. پەیوەندییەکەت بپشکنە و دووبارە هەوڵ بدەرەوە."},
        {"unauthenticated", "Your session has expired. Please sign in again.",
         "انتهت صلاحية جلستك. يرجى تسجيل الدخول مرة أخرى.",
         "کاتی چوونەژوورەوەکەت بەسەرچووە. تکایە دووبارە چوونەژوورەوە بکە."},
        {"resource-exhausted", "Too many requests, or a usage limit was reached. Please try again later.",
         "الطلبات كثيرة جدًا أو تم بلوغ حدّ الاستخدام. يرجى المحاولة لاحقًا.",
         "داواکارییەکان زۆرن یان سنووری بەکارهێنان تێپەڕێنرا. تکایە دواتر هەوڵ بدەرەوە."},
        {"aborted", "Someone else changed this at the same time. Please try again.",
         "غيّر شخص آخر هذا في الوقت نفسه. يرجى المحاولة مرة أخرى.",
         "کەسێکی تر لە هەمان کاتدا ئەمەی گۆڕی. تکایە دووبارە هەوڵ بدەرەوە."},
        {"cancelled", "The request was stopped before it finished. Please try again.",
         "توقّف الطلب قبل أن يكتمل. يرجى المحاولة مرة أخرى.",
         "داواکارییەکە ڕاگیرا پێش ئەوەی تەواو بێت. تکایە دووبارە هەوڵ بدەرەوە."},
        {"internal", "An unexpected error occurred. Please try again later.",
         "حدث خطأ غير متوقع. يرجى المحاولة لاحقًا.",
         "هەڵەیەکی چاوەڕواننەکراو ڕوویدا. تکایە دواتر هەوڵ بدەرەوە."},
        {"unknown", "An unexpected error occurred. Please try again later.",
         "حدث خطأ غير متوقع. يرجى المحاولة لاحقًا.",
         "هەڵەیەکی چاوەڕواننەکراو ڕوویدا. تکایە دواتر هەوڵ بدەرەوە."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const cloud::CloudError error(QString::fromLatin1(c.code), ruleTrace);
        // Pairs each language code with its column, so that a failure can name the language.
        const std::pair<const char *, const char *> languages[] = {{"en", c.en}, {"ar", c.ar}, {"ku", c.ku}};
        // The capture is opened anew for each language. One capture for all three would let the
        // entry from the English pass satisfy the check for Arabic and Kurdish.
        for (const auto &[language, expected] : languages) {
            log::LogCapture log;
            // The exception is wrapped without being thrown, since failureText works from the
            // pointer alone.
            const QString shown = failureText(std::make_exception_ptr(error),
                                              AppLocalizations::load(QString::fromLatin1(language)));
            // The expected texts are UTF-8 literals, so they need fromUtf8; fromLatin1, used for
            // the plain codes, would garble the Arabic and Kurdish.
            EXPECT_EQ(shown, QString::fromUtf8(expected)) << language;
            EXPECT_FALSE(shown.contains(QStringLiteral("L140"))) << language;
            // What the service said is kept for whoever reads the log, without the credential.
            EXPECT_TRUE(
                log.contains(QStringLiteral("%1: evaluation error at L140:24").arg(QLatin1String(c.code))))
                << language;
            // Together with the check above, this shows that the log entry keeps the start of the
            // detail and loses the token.
            EXPECT_FALSE(log.contains(QStringLiteral("eyJ"))) << language;
        }
    }
}

// These messages tell the user what to do or correct, so replacing them with a general sentence
// would lose the useful part.
TEST(FailureText, ExplanationsMeantForTheUserStayAsWritten)
{
    const QString index = QStringLiteral("The query requires an index. You can create it here: "
                                         "{\"collectionGroup\": \"users\", \"fields\": [...]}");
    // The messages are English, so asking for Arabic makes any translation or replacement show up
    // as a difference.
    const auto arabic = AppLocalizations::load(QStringLiteral("ar"));
    // "wrong-password" is given as plain text and not as an ErrorCode constant, which covers a
    // code from the sign-in side as well.
    const std::pair<QString, QString> cases[] = {
        {cloud::ErrorCode::FailedPrecondition, index},
        {cloud::ErrorCode::InvalidArgument, QStringLiteral("The amount must be a number.")},
        {cloud::ErrorCode::AlreadyExists, QStringLiteral("The email address is already in use.")},
        {QStringLiteral("wrong-password"), QStringLiteral("Wrong password provided for that user.")},
    };
    // The code is only a label and a route here; the expected result is the message itself,
    // unchanged to the last character.
    for (const auto &[code, message] : cases) {
        SCOPED_TRACE(code.toStdString());
        log::LogCapture log;
        EXPECT_EQ(failureText(std::make_exception_ptr(cloud::CloudError(code, message)), arabic), message);
        // The user already sees the full message, so nothing is held back that the log would need
        // to keep.
        EXPECT_TRUE(log.lines().isEmpty());
    }
    // An exception that is not a CloudError has no code to go by, and its what() text is shown.
    EXPECT_EQ(failureText(std::make_exception_ptr(std::runtime_error("disk full")), arabic),
              QStringLiteral("disk full"));
}

} // namespace
