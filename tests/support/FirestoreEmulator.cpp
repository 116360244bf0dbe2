/*
 * Runs the Firestore emulator as a child process and talks to it over plain HTTP on 127.0.0.1.
 * start() picks a port, launches a bash keeper that owns the emulator, and polls the root URL
 * until it answers 200; stop() closes the keeper's stdin, which is its signal to end the
 * emulator's group. Port, process and log folder belong to the object, so baseUrl() and wipe()
 * only make sense after start(). shared() hands out one instance, started on demand and reset by a
 * Qt post routine.
 */
#include "FirestoreEmulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QThread>
#include <QUrl>
#include <optional>
#include <signal.h>
#include <stdexcept>
#include <unistd.h>

namespace orvella::test {

namespace {

// Runs the emulator in a process group of its own and, when stdin reaches its end (we closed it,
// or we died), stops that whole group: politely first, then for sure.
constexpr auto keeperScript = R"sh(
setsid "$1" start --host=127.0.0.1 --port="$2" "${@:3}" </dev/null &
emulator=$!
read -r _ || :
kill -TERM -- "-$emulator" 2>/dev/null || kill -TERM "$emulator" 2>/dev/null
wait "$emulator" 2>/dev/null
i=0
while kill -0 -- "-$emulator" 2>/dev/null && [ "$i" -lt 100 ]; do
  sleep 0.1
  i=$((i + 1))
done
kill -KILL -- "-$emulator" 2>/dev/null
exit 0
)sh";

// Listening on port 0 lets the system choose. The socket closes when `server` goes out of scope,
// which frees the number for the emulator to bind.
quint16 freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("No free loopback port for the Firestore emulator.");
    return server.serverPort();
}

struct HttpResult {
    int status = 0;
    QByteArray body;
};

// A blocking request for the harness's own use; nullopt when nothing answered.
std::optional<HttpResult> request(const QByteArray &verb, const QUrl &url, std::chrono::milliseconds timeout)
{
    QNetworkAccessManager network;
    QNetworkRequest req(url);
    // A timeout aborts the reply, which also emits finished(), so the event loop below ends even
    // when the server stays silent.
    req.setTransferTimeout(int(timeout.count()));
    QNetworkReply *reply = network.sendCustomRequest(req, verb);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the signal has already been emitted, nothing would quit the loop, so it must not be
    // entered.
    if (!reply->isFinished())
        loop.exec();
    // The attribute is invalid when no HTTP response came, as on a refused connection. An error
    // status such as 404 is still a result, with its body.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::optional<HttpResult> result;
    if (status.isValid())
        result = HttpResult{status.toInt(), reply->readAll()};
    delete reply;
    return result;
}

std::unique_ptr<FirestoreEmulator> &sharedInstance()
{
    static std::unique_ptr<FirestoreEmulator> instance;
    return instance;
}

// A plain function, as qAddPostRoutine() takes no closure. The reset runs the destructor and
// thereby stop().
void stopShared()
{
    sharedInstance().reset();
}

} // namespace

QString FirestoreEmulator::defaultExecutable()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVELLA_FIRESTORE_EMULATOR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(
        "/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud_firestore_emulator");
}

bool FirestoreEmulator::isInstalled(const QString &executable)
{
    // Folders can carry the executable bit too, hence both checks.
    const QFileInfo info(executable);
    return info.isFile() && info.isExecutable();
}

FirestoreEmulator::FirestoreEmulator(QString executable) : m_executable(std::move(executable)) {}

FirestoreEmulator::~FirestoreEmulator()
{
    // QProcess kills its child when destroyed. That would end the keeper before it could stop the
    // emulator, so the orderly stop has to come first.
    stop();
}

QString FirestoreEmulator::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool FirestoreEmulator::isRunning() const
{
    // The process watched here is the keeper, which waits on its stdin, not the emulator itself.
    return m_process.state() != QProcess::NotRunning;
}

void FirestoreEmulator::start(std::chrono::seconds timeout)
{
    if (isRunning())
        return;
    if (!isInstalled(m_executable))
        throw std::runtime_error("The Firestore emulator is not installed at " + m_executable.toStdString());
    if (!m_logDir.isValid())
        throw std::runtime_error("No temporary folder for the Firestore emulator's log.");

    // Started before the port is chosen, so both the timeout and startupTime() cover the whole
    // launch.
    QElapsedTimer clock;
    clock.start();
    m_port = freeLoopbackPort();
    m_process.setProgram(QStringLiteral("/bin/bash")); // dash's kill knows no process groups
    // With `bash -c`, the argument after the script becomes $0. The executable is therefore $1 and
    // the port $2, and a --rules option appended below reaches the emulator through "${@:3}".
    QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(keeperScript),
                          QStringLiteral("firestore-emulator-keeper"), m_executable, QString::number(m_port)};
    if (!m_rulesFile.isEmpty())
        arguments << QStringLiteral("--rules=%1").arg(m_rulesFile);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The file is truncated on each start, so logTail() shows the latest run only.
    m_process.setStandardOutputFile(m_logDir.filePath(QStringLiteral("emulator.log")));
    // Out of our process group, so that a runner that kills our group leaves the keeper alive
    // long enough to stop the emulator.
    m_process.setChildProcessModifier([] { ::setsid(); });
    m_process.start();
    // This only proves that bash started; whether the emulator works is left to the probing below.
    if (!m_process.waitForStarted(10'000))
        throw std::runtime_error("Could not start the Firestore emulator: " +
                                 m_process.errorString().toStdString());

    const QUrl probe(baseUrl() + QLatin1Char('/'));
    while (true) {
        if (const auto reply = request("GET", probe, std::chrono::milliseconds(2000));
            reply && reply->status == 200)
            break;
        // The limit is checked after a failed probe, and a probe may take 2 s. With a timeout of
        // 60 s the wait can thus last about 62 s.
        if (m_process.state() == QProcess::NotRunning ||
            clock.elapsed() > std::chrono::milliseconds(timeout).count()) {
            // Read before stop(), so that shutdown messages do not push the cause out of the tail.
            const QString log = logTail();
            stop();
            throw std::runtime_error(
                QStringLiteral("The Firestore emulator did not answer on port %1 within %2 s. Its log:\n%3")
                    .arg(m_port)
                    .arg(timeout.count())
                    .arg(log)
                    .toStdString());
        }
        QThread::msleep(100);
    }
    m_startupTime = std::chrono::milliseconds(clock.elapsed());
}

void FirestoreEmulator::stop()
{
    if (!isRunning())
        return;
    m_process.closeWriteChannel();
    // After TERM the keeper polls the group for up to 100 x 0.1 s = 10 s before it sends KILL; 20
    // s leaves room for that.
    if (!m_process.waitForFinished(20'000)) {
        // The keeper is stuck; the emulator's own group is then beyond reach, but the keeper is not.
        ::kill(-pid_t(m_process.processId()), SIGKILL);
        // Lets QProcess notice the kill, so that isRunning() turns false.
        m_process.waitForFinished(5'000);
    }
}

void FirestoreEmulator::wipe(const QString &projectId) const
{
    const QUrl url(baseUrl() +
                   QStringLiteral("/emulator/v1/projects/%1/databases/(default)/documents").arg(projectId));
    const auto reply = request("DELETE", url, std::chrono::milliseconds(30'000));
    if (!reply || reply->status != 200)
        throw std::runtime_error("Could not wipe the Firestore emulator's data: " +
                                 (reply ? reply->body.toStdString() : std::string("no answer")));
}

QString FirestoreEmulator::logTail() const
{
    QFile file(m_logDir.filePath(QStringLiteral("emulator.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    const QByteArray all = file.readAll();
    // A shorter log is returned whole. A cut inside a multibyte character shows up as a
    // replacement character.
    return QString::fromUtf8(all.right(4000));
}

FirestoreEmulator *FirestoreEmulator::shared()
{
    // Kept for the life of the process, so later callers fail at once instead of each waiting out
    // the timeout.
    static std::optional<std::string> failure;
    auto &instance = sharedInstance();
    if (instance)
        return instance.get();
    if (failure)
        throw std::runtime_error(*failure);
    if (!isInstalled())
        return nullptr;
    auto emulator = std::make_unique<FirestoreEmulator>();
    try {
        emulator->start();
    } catch (const std::runtime_error &error) {
        failure = error.what();
        throw;
    }
    // Handed over only after a successful start: a failed emulator is destroyed with the local
    // pointer, and the shared one stays null.
    instance = std::move(emulator);
    // Stopped while Qt still runs; the keeper covers the exits that skip this.
    qAddPostRoutine(stopShared);
    return instance.get();
}

} // namespace orvella::test
