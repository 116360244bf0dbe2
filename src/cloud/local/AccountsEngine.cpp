/*
 * Keeps accounts and password-reset links in a SQLite file and applies the sign-in rules to them.
 * The constructor opens the file, checks whose it is and creates the tables in an empty one.
 * Methods that take a new password check it first, hash it outside the transaction because that is
 * slow, and then write in a short transaction that checks again what may have changed meanwhile. A
 * reset runs in two steps: one stores a token digest and writes the mail, the other trades the
 * token for a new password. Times are milliseconds since the epoch, taken from the clock in the
 * settings.
 */
#include "AccountsEngine.h"

#include "EmailAddress.h"
#include "LocalAuthErrorCode.h"
#include "Sodium.h"
#include "cloud/CloudError.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace orvella::cloud::local {

namespace {

constexpr int minimumPasswordLength = 6;

CloudError authError(const QString &code, const QString &message)
{
    return {code, message};
}

// Empty input is a credential problem before it is a format problem, as in Firebase.
void requireCredentials(const QString &email, const QString &password)
{
    if (email.trimmed().isEmpty() || password.isEmpty())
        throw authError(AuthErrorCode::InvalidCredential,
                        QStringLiteral("An e-mail and a password are required."));
}

// Turns the optional result into an exception, so callers go on with the normalised form, the one
// that is stored and compared.
QString requireEmail(const QString &email)
{
    const auto normalized = normalizedEmail(email);
    if (!normalized)
        throw authError(AuthErrorCode::InvalidEmail,
                        QStringLiteral("The e-mail address is badly formatted."));
    return *normalized;
}

void requireStrongPassword(const QString &password)
{
    if (password.isEmpty())
        throw authError(AuthErrorCode::InvalidCredential, QStringLiteral("A password is required."));
    // Counts code points, not UTF-16 units: three emoji outside the basic plane have a QString
    // size of 6 but count as 3 here and are refused.
    if (password.toUcs4().size() < minimumPasswordLength)
        throw authError(
            AuthErrorCode::WeakPassword,
            QStringLiteral("The password must be at least %1 characters long.").arg(minimumPasswordLength));
}

qint64 nowMSecs(const Clock &clock)
{
    return clock.now().toMSecsSinceEpoch();
}

} // namespace

// m_hasher and m_outbox read from m_settings, not from the moved-from parameter. This relies on
// m_settings being declared before them in the class.
AccountsEngine::AccountsEngine(Settings settings)
    : m_settings(std::move(settings)), m_hasher(m_settings.cost), m_outbox(m_settings.outboxFolder)
{
    // Later code dereferences the clock without a check, so a null one is replaced here.
    if (!m_settings.clock)
        m_settings.clock = Clock::system();
    m_db = std::make_unique<SqliteDatabase>(m_settings.fileName, true);
    checkAndInitialise();
    QFile::setPermissions(m_settings.fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

AccountsEngine::~AccountsEngine() = default;

void AccountsEngine::checkAndInitialise()
{
    // Nothing is written before the file is known to be ours (or empty).
    const bool empty =
        m_db->checkOwnership(applicationId, schemaVersion, QStringLiteral("an Orvella accounts file"));
    m_db->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // In WAL mode this level can lose the latest commits in a power failure but does not corrupt
    // the file.
    m_db->exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // This setting belongs to the connection and is not stored in the file, so it is needed at
    // every open. Without it the ON DELETE CASCADE of password_resets does nothing.
    m_db->exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    // Deleted hashes and tokens must not linger in free pages.
    m_db->exec(QStringLiteral("PRAGMA secure_delete=ON"));
    if (!empty)
        return;
    // Tables and ownership stamp are committed together, so an interrupted first start does not
    // leave tables without a stamp.
    SqliteTransaction transaction(*m_db);
    m_db->exec(QStringLiteral(
        "CREATE TABLE accounts(uid TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,"
        " disabled INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL) WITHOUT ROWID;"
        "CREATE TABLE password_resets(token_digest BLOB PRIMARY KEY,"
        " uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE, expires_at INTEGER NOT NULL);"
        "CREATE INDEX password_resets_by_uid ON password_resets(uid);"));
    m_db->stampOwnership(applicationId, schemaVersion);
    transaction.commit();
}

// Expects an address that has been through requireEmail; any other spelling finds nothing. Pass
// null for passwordHash when the hash is not needed: AccountRecord does not carry it.
std::optional<AccountRecord> AccountsEngine::byEmail(const QString &normalizedEmail, QString *passwordHash)
{
    auto &statement = m_db->prepare(
        QStringLiteral("SELECT uid, email, disabled, password_hash FROM accounts WHERE email = ?"));
    statement.bindText(1, normalizedEmail);
    if (!statement.step())
        return std::nullopt;
    if (passwordHash)
        *passwordHash = statement.text(3);
    // The columns are copied out before the reset, after which the row can no longer be read.
    AccountRecord account{statement.text(0), statement.text(1), statement.int64(2) != 0};
    statement.reset(); // no read transaction left open behind us
    return account;
}

std::optional<AccountRecord> AccountsEngine::byUid(const QString &uid)
{
    auto &statement =
        m_db->prepare(QStringLiteral("SELECT uid, email, disabled FROM accounts WHERE uid = ?"));
    statement.bindText(1, uid);
    if (!statement.step())
        return std::nullopt;
    AccountRecord account{statement.text(0), statement.text(1), statement.int64(2) != 0};
    statement.reset();
    return account;
}

// Gives the writers a not-found error where an UPDATE or DELETE would just match no rows. They
// call it inside their transaction, so that the answer still holds when they write.
AccountRecord AccountsEngine::requireUid(const QString &uid)
{
    auto account = byUid(uid);
    if (!account)
        throw CloudError::notFound(QStringLiteral("There is no account with this uid."));
    return *account;
}

// The checks run from cheap to slow: empty input, address format, lookup, then the hash
// verification. Each failure has its own error code, and the disabled flag comes last.
AccountRecord AccountsEngine::signIn(const QString &email, const QString &password)
{
    requireCredentials(email, password);
    const QString normalized = requireEmail(email);
    QString storedHash;
    const auto account = byEmail(normalized, &storedHash);
    if (!account)
        throw authError(AuthErrorCode::UserNotFound, QStringLiteral("There is no account with this e-mail."));
    if (!m_hasher.verify(storedHash, password))
        throw authError(AuthErrorCode::WrongPassword, QStringLiteral("The password is wrong."));
    // Only someone who knows the password learns that the account is disabled.
    if (account->disabled)
        throw authError(AuthErrorCode::UserDisabled, QStringLiteral("This account has been disabled."));
    return *account;
}

// The first lookup spares the slow hash when the address is already taken; the second one, inside
// the transaction, is the one that counts.
AccountRecord AccountsEngine::create(const QString &email, const QString &password)
{
    requireCredentials(email, password);
    const QString normalized = requireEmail(email);
    requireStrongPassword(password);
    if (byEmail(normalized, nullptr))
        throw authError(AuthErrorCode::EmailAlreadyInUse, QStringLiteral("The e-mail is already in use."));
    // Hashing takes long: outside the transaction, then the insert decides (UNIQUE on email).
    const QString hash = m_hasher.hash(password);
    SqliteTransaction transaction(*m_db);
    // The address may have been taken through another connection while the hash was computed.
    // Asking again reports that as email-already-in-use instead of a constraint failure from the
    // INSERT.
    if (byEmail(normalized, nullptr))
        throw authError(AuthErrorCode::EmailAlreadyInUse, QStringLiteral("The e-mail is already in use."));
    QString uid;
    // Draws again until the uid is free. The check shares the transaction with the INSERT.
    do {
        uid = sodium::randomAlphanumeric(uidLength);
    } while (byUid(uid));
    m_db
        ->prepare(QStringLiteral(
            "INSERT INTO accounts(uid, email, password_hash, disabled, created_at) VALUES(?, ?, ?, 0, ?)"))
        .bindText(1, uid)
        .bindText(2, normalized)
        .bindText(3, hash)
        .bind(4, nowMSecs(*m_settings.clock))
        .run();
    transaction.commit();
    return AccountRecord{uid, normalized, false};
}

// Adds a reset link beside any earlier ones, which stay usable until they expire or one of them is
// redeemed.
QString AccountsEngine::sendPasswordReset(const QString &email)
{
    if (email.trimmed().isEmpty())
        throw authError(AuthErrorCode::InvalidCredential, QStringLiteral("An e-mail is required."));
    const QString normalized = requireEmail(email);
    const auto account = byEmail(normalized, nullptr);
    if (!account)
        throw authError(AuthErrorCode::UserNotFound, QStringLiteral("There is no account with this e-mail."));
    if (account->disabled)
        throw authError(AuthErrorCode::UserDisabled, QStringLiteral("This account has been disabled."));

    const QString token = sodium::randomToken(32);
    // The lifetime of one hour adds 3,600,000 ms: a link issued at 1,000,000 expires at 4,600,000,
    // and redeeming at exactly that moment is already too late.
    const qint64 expires = nowMSecs(*m_settings.clock) +
                           std::chrono::duration_cast<std::chrono::milliseconds>(resetLinkLifetime).count();
    SqliteTransaction transaction(*m_db);
    // Only the digest is stored, so the table does not reveal a working link. The plain token goes
    // into the mail alone, and redeeming must digest it in the same way to find the row.
    m_db->prepare(
            QStringLiteral("INSERT INTO password_resets(token_digest, uid, expires_at) VALUES(?, ?, ?)"))
        .bind(1, sodium::digest(token.toLatin1()))
        .bindText(2, account->uid)
        .bind(3, expires)
        .run();
    const QString link = m_settings.resetLinkBase + QStringLiteral("?token=") + token;
    const OutgoingMail mail{
        QStringLiteral("no-reply@orvella.local"), account->email,
        QStringLiteral("Reset your Orvella password"),
        QStringLiteral(
            "Hello,\n\nFollow this link to choose a new password for your Orvella account %1:\n\n%2\n\n"
            "The link works once and expires in one hour. If you did not ask to reset your password, "
            "ignore this e-mail; your password stays as it is.\n")
            .arg(account->email, link)};
    // Written before the commit: a token that no message carries is never stored.
    const QString file = m_outbox.write(mail, m_settings.clock->now());
    // If this commit fails, the message is already in the outbox, but its token has no row and is
    // refused as not valid.
    transaction.commit();
    return file;
}

// Looks the token up, checks its expiry, hashes the new password and only then opens the
// transaction that uses the link up. The disabled flag is not touched, so a disabled account still
// cannot sign in afterwards.
void AccountsEngine::redeemPasswordReset(const QString &token, const QString &newPassword)
{
    // A weak password leaves the link usable, so that the user can try again.
    requireStrongPassword(newPassword);
    if (token.isEmpty())
        throw authError(LocalAuthErrorCode::InvalidActionCode,
                        QStringLiteral("The reset link is not valid."));
    const QByteArray digest = sodium::digest(token.toLatin1());
    QString uid;
    qint64 expires = 0;
    {
        auto &statement = m_db->prepare(
            QStringLiteral("SELECT uid, expires_at FROM password_resets WHERE token_digest = ?"));
        statement.bind(1, digest);
        if (!statement.step())
            throw authError(LocalAuthErrorCode::InvalidActionCode,
                            QStringLiteral("The reset link is not valid or has already been used."));
        uid = statement.text(0);
        expires = statement.int64(1);
        // Ends the read before the slow hashing and the writes below.
        statement.reset();
    }
    if (nowMSecs(*m_settings.clock) >= expires) {
        // Runs outside a transaction, so the exception that follows does not undo it. Trying the
        // same link again then reports it as invalid, no longer as expired.
        m_db->prepare(QStringLiteral("DELETE FROM password_resets WHERE token_digest = ?"))
            .bind(1, digest)
            .run();
        throw authError(LocalAuthErrorCode::ExpiredActionCode, QStringLiteral("The reset link has expired."));
    }
    const QString hash = m_hasher.hash(newPassword);
    SqliteTransaction transaction(*m_db);
    // Burnt in the same transaction that uses it: a second redeem finds nothing.
    auto &burn = m_db->prepare(QStringLiteral("DELETE FROM password_resets WHERE token_digest = ?"));
    burn.bind(1, digest).run();
    // Counts the rows of the latest DELETE, so it must be read before another statement changes
    // anything. Zero means the row vanished after the lookup above, for example through a redeem
    // on another connection, and the password stays as it is.
    if (::sqlite3_changes(m_db->handle()) == 0)
        throw authError(LocalAuthErrorCode::InvalidActionCode,
                        QStringLiteral("The reset link has already been used."));
    // Any older link of the account dies with it.
    m_db->prepare(QStringLiteral("DELETE FROM password_resets WHERE uid = ?")).bindText(1, uid).run();
    m_db->prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE uid = ?"))
        .bindText(1, hash)
        .bindText(2, uid)
        .run();
    transaction.commit();
}

void AccountsEngine::remove(const QString &uid)
{
    SqliteTransaction transaction(*m_db);
    requireUid(uid);
    m_db->prepare(QStringLiteral("DELETE FROM accounts WHERE uid = ?")).bindText(1, uid).run();
    transaction.commit();
}

void AccountsEngine::setPassword(const QString &uid, const QString &password)
{
    requireStrongPassword(password);
    // Spares the hashing for an unknown uid. The same call inside the transaction catches an
    // account removed while the hash was computed.
    requireUid(uid);
    const QString hash = m_hasher.hash(password);
    SqliteTransaction transaction(*m_db);
    requireUid(uid);
    m_db->prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE uid = ?"))
        .bindText(1, hash)
        .bindText(2, uid)
        .run();
    transaction.commit();
}

void AccountsEngine::setDisabled(const QString &uid, bool disabled)
{
    SqliteTransaction transaction(*m_db);
    requireUid(uid);
    m_db->prepare(QStringLiteral("UPDATE accounts SET disabled = ? WHERE uid = ?"))
        .bind(1, qint64(disabled ? 1 : 0))
        .bindText(2, uid)
        .run();
    transaction.commit();
}

// A malformed address throws invalid-email; a well-formed one without an account gives nullopt.
std::optional<AccountRecord> AccountsEngine::findByEmail(const QString &email)
{
    return byEmail(requireEmail(email), nullptr);
}

QList<AccountRecord> AccountsEngine::list()
{
    QList<AccountRecord> accounts;
    auto &statement =
        m_db->prepare(QStringLiteral("SELECT uid, email, disabled FROM accounts ORDER BY email"));
    // Stepping to the end finishes the statement, so no reset is needed here as it is after a
    // single-row lookup.
    while (statement.step())
        accounts.append(AccountRecord{statement.text(0), statement.text(1), statement.int64(2) != 0});
    return accounts;
}

} // namespace orvella::cloud::local
