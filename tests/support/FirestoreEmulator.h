#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

namespace orvella::test {

// The official Cloud Firestore emulator as a child process on a free loopback port, for tests
// and benchmarks. A small shell between us and the emulator holds the emulator's process group
// and kills it as soon as our end of its stdin closes, so the emulator (a script that starts a
// java child) goes away when this process ends by any means, a crash or SIGKILL included.
class FirestoreEmulator {
public:
    // ORVELLA_FIRESTORE_EMULATOR when set, else where the Cloud SDK package installs it.
    static QString defaultExecutable();
    static bool isInstalled(const QString &executable = defaultExecutable());

    explicit FirestoreEmulator(QString executable = defaultExecutable());
    ~FirestoreEmulator();
    FirestoreEmulator(const FirestoreEmulator &) = delete;
    FirestoreEmulator &operator=(const FirestoreEmulator &) = delete;

    // Security rules to enforce from the next start on; without them every request is allowed.
    void setRulesFile(const QString &path) { m_rulesFile = path; }

    // Starts it and waits until it answers. Throws std::runtime_error, with the end of its log,
    // when it does not start within the timeout.
    void start(std::chrono::seconds timeout = std::chrono::seconds(60));
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QString baseUrl() const; // http://127.0.0.1:PORT
    std::chrono::milliseconds startupTime() const { return m_startupTime; }

    // Deletes every document of the project's default database; throws std::runtime_error.
    void wipe(const QString &projectId) const;

    // The one emulator of this process: started on first use, stopped when the application
    // object goes. Null when the emulator is not installed; throws when it fails to start (and
    // again on every later call, without retrying).
    static FirestoreEmulator *shared();

private:
    QString logTail() const;

    QString m_executable;
    QString m_rulesFile;
    QTemporaryDir m_logDir;
    QProcess m_process;
    quint16 m_port = 0;
    std::chrono::milliseconds m_startupTime{0};
};

} // namespace orvella::test
