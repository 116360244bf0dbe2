#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace orvella::cloud {

struct AuthUser {
    QString uid;
    QString email;
    friend bool operator==(const AuthUser &, const AuthUser &) = default;
};

namespace AuthErrorCode {
inline const QString UserNotFound = QStringLiteral("user-not-found");
inline const QString WrongPassword = QStringLiteral("wrong-password");
inline const QString InvalidEmail = QStringLiteral("invalid-email");
inline const QString InvalidCredential = QStringLiteral("invalid-credential");
inline const QString EmailAlreadyInUse = QStringLiteral("email-already-in-use");
inline const QString UserDisabled = QStringLiteral("user-disabled");
inline const QString WeakPassword = QStringLiteral("weak-password");
} // namespace AuthErrorCode

// The account service as the signed-in application sees it (Firebase Authentication's client side).
// Failures are CloudError with the codes of AuthErrorCode and a message.
class AuthBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<AuthUser> signIn(QString email, QString password) = 0;
    virtual QCoro::Task<> signOut() = 0;
    // Creates the account and signs it in.
    virtual QCoro::Task<AuthUser> createAccount(QString email, QString password) = 0;
    virtual QCoro::Task<> sendPasswordResetEmail(QString email) = 0;
    virtual std::optional<AuthUser> currentUser() const = 0;

Q_SIGNALS:
    // After every sign-in, sign-out or change of the signed-in account; read currentUser().
    void authStateChanged();
};

struct AccountRecord {
    QString uid;
    QString email;
    bool disabled = false;
};

// Privileged account work that only the platform's backend functions do (the Admin SDK's side):
// creating accounts for others, deleting them, resetting passwords, disabling.
class AccountAdministration {
public:
    virtual ~AccountAdministration() = default;

    virtual QCoro::Task<QString> createUser(QString email, QString password) = 0; // returns the uid
    virtual QCoro::Task<> deleteUser(QString uid) = 0;                            // not-found when missing
    virtual QCoro::Task<> setPassword(QString uid, QString password) = 0;
    virtual QCoro::Task<> setDisabled(QString uid, bool disabled) = 0;
    virtual QCoro::Task<std::optional<AccountRecord>> findByEmail(QString email) = 0;
    virtual QCoro::Task<QList<AccountRecord>> listUsers() = 0;
};

} // namespace orvella::cloud
