#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <chrono>

namespace orvella::test {

class FirestoreEmulator;

// The Authentication emulator of firebase-tools (installed by scripts/setup-emulators.sh) as a
// child process on free loopback ports, with the same keeper as the Firestore emulator's: it goes
// when this process ends by any means. Project "demo-orvella", so that nothing asks for credentials.
class AuthEmulator {
public:
    static QString projectId() { return QStringLiteral("demo-orvella"); }
    // ORVELLA_FIREBASE_TOOLS when set, else the project's own installation.
    static QString defaultExecutable();
    // Why the emulator cannot run here (no node or npm on this machine), or empty.
    static QString missingRuntime();

    AuthEmulator();
    ~AuthEmulator();
    AuthEmulator(const AuthEmulator &) = delete;
    AuthEmulator &operator=(const AuthEmulator &) = delete;

    // Throws std::runtime_error with the end of its log when it does not answer in time.
    void start(std::chrono::seconds timeout = std::chrono::seconds(90));
    QString host() const; // 127.0.0.1:PORT

    // Administration as the platform's backend does it (the emulator's "owner").
    QString createUser(const QString &email, const QString &password) const; // the uid
    void setDisabled(const QString &uid, bool disabled) const;
    QList<QJsonObject> oobCodes() const;
    void clearAccounts() const;

    static AuthEmulator *shared(); // started on first use; throws like start()

    // For tests that need both emulators: why they cannot run here (empty when they can), and the
    // shared ones emptied of every account and document (throws like start()).
    static QString bothMissing();
    struct Both {
        AuthEmulator *auth = nullptr;
        FirestoreEmulator *firestore = nullptr;
    };
    static Both sharedAndEmpty();

private:
    QJsonObject call(const QByteArray &verb, const QString &path, const QJsonObject &body) const;
    QString logTail() const;

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace orvella::test
