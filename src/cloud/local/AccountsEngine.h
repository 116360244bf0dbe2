#pragma once

#include "Outbox.h"
#include "PasswordHasher.h"
#include "Sqlite.h"
#include "cloud/AuthBackend.h"
#include "cloud/Clock.h"

#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace orvella::cloud::local {

// The accounts file (SQLite, WAL) and the rules on it. Synchronous and slow where hashing is
// involved: used from one worker thread at a time. Every failure is a CloudError with an auth
// code; no password ever appears in a message.
class AccountsEngine {
public:
    struct Settings {
        QString fileName;
        QString outboxFolder;
        QString resetLinkBase; // the token is appended as ?token=...
        std::shared_ptr<Clock> clock;
        PasswordHashCost cost;
    };

    // Throws CloudError failed-precondition for a file that is not an accounts file or is newer.
    explicit AccountsEngine(Settings settings);
    ~AccountsEngine();

    AccountRecord signIn(const QString &email, const QString &password);
    AccountRecord create(const QString &email, const QString &password);
    // Returns the message file written to the outbox.
    QString sendPasswordReset(const QString &email);
    void redeemPasswordReset(const QString &token, const QString &newPassword);
    void remove(const QString &uid);
    void setPassword(const QString &uid, const QString &password);
    void setDisabled(const QString &uid, bool disabled);
    std::optional<AccountRecord> findByEmail(const QString &email);
    QList<AccountRecord> list();

    static constexpr int schemaVersion = 1;
    static constexpr qint64 applicationId = 0x4F524143; // "ORAC"
    static constexpr std::chrono::hours resetLinkLifetime{1};
    static constexpr int uidLength = 28;

private:
    void checkAndInitialise();
    std::optional<AccountRecord> byEmail(const QString &normalizedEmail, QString *passwordHash);
    std::optional<AccountRecord> byUid(const QString &uid);
    AccountRecord requireUid(const QString &uid);

    Settings m_settings;
    PasswordHasher m_hasher;
    Outbox m_outbox;
    std::unique_ptr<SqliteDatabase> m_db;
};

} // namespace orvella::cloud::local
