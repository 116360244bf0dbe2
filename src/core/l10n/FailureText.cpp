/*
 * Turns a caught failure into user-facing text by looking its cloud error code up in one table.
 * The table decides both what is shown and what is logged: a listed code gives a translated
 * sentence and sends the service's message to the log, while an unlisted code gives the message
 * itself and logs nothing. The exception_ptr overloads rethrow to find the type, and the
 * LocaleProvider overloads fetch the current localisation, then delegate.
 */
#include "FailureText.h"

#include "FailureTexts.h"
#include "LocaleProvider.h"
#include "cloud/CloudError.h"
#include "core/async/Detached.h"
#include "core/log/Log.h"

#include <QHash>
#include <QRegularExpression>

namespace orvella::core {

namespace {

// A service's explanation may quote a request; credentials in it never reach the log.
QString withoutCredentials(QString text)
{
    static const QRegularExpression bearer(QStringLiteral("Bearer\\s+[A-Za-z0-9._~+/=-]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression jwt(
        QStringLiteral("eyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]*"));
    // The scheme word stays so the log still shows what stood there: "bearer abc.def" becomes
    // "Bearer <removed>". The second pass catches tokens quoted without that word.
    text.replace(bearer, QStringLiteral("Bearer <removed>"));
    text.replace(jwt, QStringLiteral("<removed>"));
    return text;
}

} // namespace

const LocalizedText *failureReason(const QString &code)
{
    namespace t = failureTexts;
    using namespace cloud::ErrorCode;
    // Built on the first call. It holds addresses of the inline constexpr texts, which live as
    // long as the program, so callers may keep the returned pointer.
    static const QHash<QString, const LocalizedText *> reasons{
        {PermissionDenied, &t::notAllowed},
        {NotFound, &t::notFound},
        {Unavailable, &t::unreachable},
        {DeadlineExceeded, &t::unreachable},
        {Unauthenticated, &t::sessionExpired},
        {ResourceExhausted, &t::limitReached},
        {Aborted, &t::changedMeanwhile},
        {Cancelled, &t::interrupted},
        {Internal, &t::unexpected},
        {Unknown, &t::unexpected},
        {DataLoss, &t::unexpected},
        {Unimplemented, &t::unexpected},
    };
    // A null result is an answer, not an error: it tells failureText to show the service's own
    // message.
    return reasons.value(code, nullptr);
}

const LocalizedText *failureReason(std::exception_ptr error)
{
    try {
        // The pointer must hold an exception; rethrowing a null one is undefined.
        std::rethrow_exception(std::move(error));
    } catch (const cloud::CloudError &cloudError) {
        return failureReason(cloudError.code());
    } catch (...) {
        return nullptr;
    }
}

QString failureText(const cloud::CloudError &error, const AppLocalizations &localizations)
{
    const LocalizedText *reason = failureReason(error.code());
    if (!reason)
        return error.message();
    // The three-argument arg() fills all places in one pass, so a "%1" inside the service's
    // message is not taken for a placeholder.
    log::line(QStringLiteral("Shown as \"%1\": %2: %3")
                  .arg(QString::fromUtf8(reason->en), error.code(), withoutCredentials(error.message())));
    return localizations.text(*reason);
}

QString failureText(const cloud::CloudError &error, const LocaleProvider &locale)
{
    return failureText(error, locale.localizations());
}

QString failureText(std::exception_ptr error, const AppLocalizations &localizations)
{
    try {
        // Passed without std::move because the catch-all branch still needs `error` for
        // describe().
        std::rethrow_exception(error);
    } catch (const cloud::CloudError &cloudError) {
        return failureText(cloudError, localizations);
    } catch (...) {
        return async::describe(error);
    }
}

QString failureText(std::exception_ptr error, const LocaleProvider &locale)
{
    return failureText(std::move(error), locale.localizations());
}

} // namespace orvella::core
