#pragma once

#include "core/l10n/AppLocalizations.h"
#include "features/chat/PushNotificationService.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

namespace orvella::cloud {
class AuthBackend;
class DocumentStore;
} // namespace orvella::cloud

namespace orvella::core {
class PreferenceStore;
class SecureCredentialStore;
} // namespace orvella::core

namespace orvella::features::auth {

struct RememberedCredentials {
    bool rememberMe = false;
    QString email;
    QString password;
};

// Sign-in, sign-out, "Remember Me" and password-reset e-mails for the whole application. Keeps no
// user state of its own (the signed-in user is the account service's) and so never notifies. No
// operation throws: failures come back as the user-facing message (empty on success) and a log line.
class AuthService : public QObject {
    Q_OBJECT
public:
    // Every reference must outlive the service. `localizations` gives the language of the returned
    // messages, read when an operation starts.
    AuthService(cloud::AuthBackend &auth, cloud::DocumentStore &store, core::PreferenceStore &preferences,
                core::SecureCredentialStore &secure, std::function<core::AppLocalizations()> localizations,
                QObject *parent = nullptr);

    QCoro::Task<QString> signIn(QString email, QString password, bool rememberMe);
    QCoro::Task<> saveCredentials(bool rememberMe, QString email = {}, QString password = {});
    QCoro::Task<> signOut();
    QCoro::Task<QString> sendPasswordReset(QString email);
    QCoro::Task<RememberedCredentials> readRememberedCredentials();

    // True once per run: the first time it is asked after a "Remember Me" whose password this
    // machine could not keep (no secure credential store). The caller tells the user.
    bool takePasswordNotRememberedNotice();

private:
    enum class PasswordNotice { None, Pending, Given };

    core::AppLocalizations localizations() const;
    QCoro::Task<> signInSteps(QString email, QString password, bool rememberMe);
    // saveCredentials without the catch, for the callers that report its failure themselves.
    QCoro::Task<> storeCredentials(bool rememberMe, QString email, QString password);
    QCoro::Task<> signOutSteps();

    cloud::AuthBackend *m_auth;
    cloud::DocumentStore *m_store; // for push set-up where a platform has one
    core::PreferenceStore *m_preferences;
    core::SecureCredentialStore *m_secure;
    std::function<core::AppLocalizations()> m_localizations;
    chat::PushNotificationService m_push;
    PasswordNotice m_passwordNotice = PasswordNotice::None;
};

} // namespace orvella::features::auth
