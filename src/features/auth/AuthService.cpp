/*
 * Carries out sign-in, sign-out and password reset against the account backend, and keeps or
 * clears the remembered login alongside. The public operations wrap inner steps that may throw:
 * signIn() and sendPasswordReset() turn failures into a text for the user, with an empty string
 * meaning success, while signOut() and saveCredentials() only log them. The service can be
 * destroyed while a coroutine waits, so what is needed afterwards is copied into locals or
 * guarded. A notice that the password could not be kept is raised while storing and collected
 * separately.
 */
#include "AuthService.h"

#include "AuthTexts.h"
#include "cloud/AuthBackend.h"
#include "cloud/CloudError.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/device/PreferenceStore.h"
#include "core/device/RememberedLogin.h"
#include "core/device/SecureCredentialStore.h"
#include "core/l10n/FailureText.h"
#include "core/log/Log.h"

#include <exception>
#include <stdexcept>

namespace orvella::features::auth {

using core::log::line;

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Only the addresses of the four references are kept, so the objects behind them must outlive the
// service.
AuthService::AuthService(cloud::AuthBackend &auth, cloud::DocumentStore &store,
                         core::PreferenceStore &preferences, core::SecureCredentialStore &secure,
                         std::function<core::AppLocalizations()> localizations, QObject *parent)
    : QObject(parent), m_auth(&auth), m_store(&store), m_preferences(&preferences), m_secure(&secure),
      m_localizations(std::move(localizations))
{
}

// Falls back to English when no localization function was supplied.
core::AppLocalizations AuthService::localizations() const
{
    return m_localizations ? m_localizations() : core::AppLocalizations::load(QStringLiteral("en"));
}

// Answers true once: the state goes from None to Pending in storeCredentials() and to Given here,
// and since storing raises the notice only from None, later sign-ins do not repeat it.
bool AuthService::takePasswordNotRememberedNotice()
{
    if (m_passwordNotice != PasswordNotice::Pending)
        return false;
    m_passwordNotice = PasswordNotice::Given;
    return true;
}

QCoro::Task<QString> AuthService::signIn(QString email, QString password, bool rememberMe)
{
    line(QStringLiteral("AuthService: Attempting signIn for email: ") + email);
    // Read before the wait, so that the answer needs nothing of the service afterwards.
    const core::AppLocalizations l10n = localizations();
    const auto message = [&l10n](const core::LocalizedText &text) { return core::pickText(text, l10n); };
    std::exception_ptr failure;
    try {
        // Any CloudError that comes out of these steps stems from the sign-in call itself, because
        // signInSteps() converts those thrown later. The codes below can therefore be read as
        // login failures.
        auto steps = signInSteps(email, std::move(password), rememberMe);
        co_await std::move(steps);
        co_return QString();
    } catch (const cloud::CloudError &error) {
        // Every failure the account service reports is an authentication failure with its code.
        line(QStringLiteral("AuthService: Login Failed. Code: %1, Message: %2")
                 .arg(error.code(), error.message()));
        if (error.code() == cloud::AuthErrorCode::UserNotFound)
            co_return message(texts::userNotFound);
        if (error.code() == cloud::AuthErrorCode::WrongPassword)
            co_return message(texts::wrongPassword);
        if (error.code() == cloud::AuthErrorCode::InvalidEmail)
            co_return message(texts::invalidEmail);
        if (error.code() == cloud::AuthErrorCode::InvalidCredential)
            co_return message(texts::invalidCredential);
        // Codes without a text of their own get the general failure text, and if that is empty,
        // the "unexpected" one, so a failure never returns the empty string that means success.
        const QString shown = core::failureText(error, l10n);
        co_return shown.isEmpty() ? message(texts::unexpectedTryAgain) : shown;
    } catch (...) {
        failure = std::current_exception();
    }
    line(QStringLiteral("AuthService: Login Failed. General Error: ") + core::async::describe(failure));
    co_return message(texts::unexpectedTryAgain);
}

QCoro::Task<> AuthService::signInSteps(QString email, QString password, bool rememberMe)
{
    const core::async::Guard guard(this);
    // Both values are passed on without being moved, since they are needed again for storing once
    // the backend has accepted them.
    auto signingIn = m_auth->signIn(email, password);
    co_await std::move(signingIn);
    line(QStringLiteral("AuthService: Login Successful for: ") + email);
    // If the service is gone by now, the steps end without an error and signIn() answers as for a
    // success, with nothing stored.
    if (!guard)
        co_return;
    // Storing the credentials and the push set-up are not authentication failures: wrap whatever
    // they throw so that the caller reports it as a general error.
    try {
        auto saving = storeCredentials(rememberMe, email, std::move(password));
        co_await std::move(saving);
        if (!guard)
            co_return;
        m_push.setupPushNotifications();
    } catch (const cloud::CloudError &error) {
        // The changed type is what matters: signIn() tests CloudError first, so a storage error
        // left as it was could be shown as, say, a wrong password. As a runtime_error it reaches
        // the catch-all branch.
        throw std::runtime_error(error.message().toStdString());
    }
}

// The forgiving form of storeCredentials(): a failure is logged and the caller carries on.
// signInSteps() uses the throwing form instead, so that its caller hears of it.
QCoro::Task<> AuthService::saveCredentials(bool rememberMe, QString email, QString password)
{
    try {
        auto storing = storeCredentials(rememberMe, std::move(email), std::move(password));
        co_await std::move(storing);
    } catch (...) {
        line(QStringLiteral("AuthService: Error saving credentials: ") +
             core::async::describe(std::current_exception()));
    }
}

QCoro::Task<> AuthService::storeCredentials(bool rememberMe, QString email, QString password)
{
    const core::async::Guard guard(this);
    // Built from the two stores and not from the service, so it remains usable after the wait even
    // if the service has been destroyed.
    const core::RememberedLogin remembered(*m_preferences, *m_secure);
    if (rememberMe) {
        auto remembering = remembered.remember(std::move(email), std::move(password));
        const bool passwordKept = co_await std::move(remembering);
        if (passwordKept) {
            line(QStringLiteral("AuthService: Credentials SAVED."));
            co_return;
        }
        line(QStringLiteral("AuthService: Email SAVED; password NOT saved (no secure credential store "
                            "took it)."));
        // Only this member needs the service to be alive, hence the guard here and not before the
        // logging.
        if (guard && m_passwordNotice == PasswordNotice::None)
            m_passwordNotice = PasswordNotice::Pending;
    } else {
        // With rememberMe false the email and password are ignored, which is why signOutSteps()
        // can pass empty ones.
        auto forgetting = remembered.forget();
        co_await std::move(forgetting);
        line(QStringLiteral("AuthService: Credentials CLEARED."));
    }
}

QCoro::Task<> AuthService::signOut()
{
    line(QStringLiteral("AuthService: Attempting signOut..."));
    cloud::AuthBackend *const auth = m_auth; // outlives the service
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and the second sign-out below has to wait.
    std::exception_ptr failure;
    try {
        auto steps = signOutSteps();
        co_await std::move(steps);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    line(QStringLiteral("AuthService: Error during signOut: ") + core::async::describe(failure));
    // Whatever failed, the user asked to leave: sign out of the account service all the same.
    try {
        // Reached after any failure in the steps. If clearing the credentials failed, this is the
        // first sign-out call; if the backend's own sign-out failed, it is a second try, whose
        // failure is only logged.
        auto signingOut = auth->signOut();
        co_await std::move(signingOut);
    } catch (...) {
        line(QStringLiteral("AuthService: Error during signOut: ") +
             core::async::describe(std::current_exception()));
    }
}

QCoro::Task<> AuthService::signOutSteps()
{
    cloud::AuthBackend *const auth = m_auth; // outlives the service
    const bool rememberMe = m_preferences->flag(core::preferenceKey::rememberMe);
    line(QStringLiteral("AuthService: Remember Me status on logout: ") + boolText(rememberMe));
    // Clearing comes before the sign-out, and an error in it skips the rest of these steps;
    // signOut() then makes up for the missing backend call. With the flag set, the stored login is
    // left for the next start.
    if (!rememberMe) {
        auto clearing = storeCredentials(false, {}, {});
        co_await std::move(clearing);
    }
    auto signingOut = auth->signOut();
    co_await std::move(signingOut);
    line(QStringLiteral("AuthService: User signed out successfully."));
}

QCoro::Task<QString> AuthService::sendPasswordReset(QString email)
{
    // Taken before the wait, as in signIn(), so the message can be built without the service.
    const core::AppLocalizations l10n = localizations();
    const auto message = [&l10n](const core::LocalizedText &text) { return core::pickText(text, l10n); };
    std::exception_ptr failure;
    try {
        auto sending = m_auth->sendPasswordResetEmail(std::move(email));
        co_await std::move(sending);
        co_return QString();
    } catch (const cloud::CloudError &error) {
        line(QStringLiteral("AuthService: Password reset failed. Code: %1, Message: %2")
                 .arg(error.code(), error.message()));
        // An unknown user gets a text specific to resetting, while an invalid email shares its
        // text with signIn().
        if (error.code() == cloud::AuthErrorCode::UserNotFound)
            co_return message(texts::resetUserNotFound);
        if (error.code() == cloud::AuthErrorCode::InvalidEmail)
            co_return message(texts::invalidEmail);
        const QString shown = core::failureText(error, l10n);
        co_return shown.isEmpty() ? message(texts::resetFailed) : shown;
    } catch (...) {
        failure = std::current_exception();
    }
    line(QStringLiteral("AuthService: Password reset failed. General Error: ") +
         core::async::describe(failure));
    co_return message(texts::unexpected);
}

QCoro::Task<RememberedCredentials> AuthService::readRememberedCredentials()
{
    const core::RememberedLogin remembered(*m_preferences, *m_secure);
    try {
        auto loading = remembered.load();
        const auto stored = co_await std::move(loading);
        // A login may be stored without its password, when no secure store took it: the email is
        // then returned with an empty password and the first field still true.
        if (stored)
            co_return RememberedCredentials{true, stored->email, stored->password.value_or(QString())};
    } catch (...) {
        line(QStringLiteral("AuthService: Error reading remembered credentials: ") +
             core::async::describe(std::current_exception()));
    }
    // Reached both when nothing is stored and when reading failed, so the caller sees the same
    // default result for either.
    co_return RememberedCredentials{};
}

} // namespace orvella::features::auth
