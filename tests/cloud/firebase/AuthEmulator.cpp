/*
 * Runs a Firebase Auth emulator as a child process, waits until it answers over HTTP, and wraps
 * its admin calls for tests. shared() starts one instance on first use and keeps it until the
 * application shuts down; a failed start is remembered and thrown again, so later callers don't
 * sit through it once more. The emulator runs under a small shell script that blocks on its stdin,
 * and the end of that pipe, whether closed by the destructor or by the death of the test process,
 * is what stops it. start() has to succeed before the calls are used, because it chooses the port.
 */
#include "AuthEmulator.h"

#include "support/FirestoreEmulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <memory>
#include <optional>
#include <signal.h>
#include <stdexcept>
#include <unistd.h>

namespace orvella::test {

namespace {

// Runs the command in a process group of its own and stops that whole group when stdin ends.
constexpr auto keeperScript = R"sh(
cd "$1" || exit 1
shift
setsid "$@" </dev/null &
child=$!
read -r _ || :
kill -TERM -- "-$child" 2>/dev/null || kill -TERM "$child" 2>/dev/null
i=0
while kill -0 -- "-$child" 2>/dev/null && [ "$i" -lt 100 ]; do
  sleep 0.1
  i=$((i + 1))
done
kill -KILL -- "-$child" 2>/dev/null
exit 0
)sh";

// Listening on port 0 lets the system pick a free port, and the server's destruction on return
// releases it for the emulator to bind.
quint16 freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("No free loopback port for the Auth emulator.");
    return server.serverPort();
}

struct Result {
    int status = 0;
    QByteArray body;
};

// Blocks on a local event loop until the reply finishes, while other events of this thread are
// still handled. An answer such as 404 has a status and comes back as a Result; a refused
// connection has none and gives an empty optional, so callers can tell a refusal from silence.
std::optional<Result> request(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                              const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkAccessManager network;
    QNetworkRequest req(url);
    // Without this limit, a server that accepts the connection and then stays silent would keep
    // the event loop below waiting; a timeout aborts the reply, which also finishes it.
    req.setTransferTimeout(10'000);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : headers)
        req.setRawHeader(name, value);
    QNetworkReply *reply = network.sendCustomRequest(req, verb, body);
    QEventLoop loop;
    // A reply that has already finished won't emit the signal again, so the loop is entered only
    // if it is still pending.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::optional<Result> result;
    if (status.isValid())
        result = Result{status.toInt(), reply->readAll()};
    delete reply;
    return result;
}

// shared() and the shutdown routine it registers both go through this reference, so a reset there
// clears the pointer that shared() hands out.
std::unique_ptr<AuthEmulator> &sharedInstance()
{
    static std::unique_ptr<AuthEmulator> instance;
    return instance;
}

} // namespace

// An environment variable set to an empty string counts as unset and falls back to the path inside
// the source tree.
QString AuthEmulator::defaultExecutable()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVELLA_FIREBASE_TOOLS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(ORVELLA_SOURCE_DIR "/.emulators/node_modules/.bin/firebase");
}

// Gives text for a message, such as "node and npm" when both are absent; an empty string means
// that both were found.
QString AuthEmulator::missingRuntime()
{
    QStringList missing;
    for (const QString &tool : {QStringLiteral("node"), QStringLiteral("npm")})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    return missing.join(QStringLiteral(" and "));
}

AuthEmulator::AuthEmulator() = default;

AuthEmulator::~AuthEmulator()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Ends the read in the keeper script, which then sends TERM to the emulator's group, polls up
    // to 100 times at 0.1 s, about ten seconds, and finally sends KILL. The 20 seconds allowed
    // here have to stay longer than that.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(20'000)) {
        ::kill(-pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5'000);
    }
}

QString AuthEmulator::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void AuthEmulator::start(std::chrono::seconds timeout)
{
    const QString executable = defaultExecutable();
    if (!QFileInfo(executable).isExecutable())
        throw std::runtime_error("firebase-tools is not installed at " + executable.toStdString() +
                                 ": run scripts/setup-emulators.sh");
    // Started before the setup, so the timeout also covers writing the configuration and launching
    // the process.
    QElapsedTimer clock;
    clock.start();
    // Must be set before host() is used for the probe below, since host() builds its address from
    // it.
    m_port = freeLoopbackPort();
    // The hub and the log stream take ports of their own; fixed defaults would clash between runs.
    const QJsonObject emulators{
        {QStringLiteral("auth"), QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                             {QStringLiteral("port"), m_port}}},
        {QStringLiteral("hub"), QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                            {QStringLiteral("port"), freeLoopbackPort()}}},
        {QStringLiteral("logging"), QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                                {QStringLiteral("port"), freeLoopbackPort()}}},
        {QStringLiteral("ui"), QJsonObject{{QStringLiteral("enabled"), false}}},
        {QStringLiteral("singleProjectMode"), true}};
    QFile config(m_dir.filePath(QStringLiteral("firebase.json")));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QJsonDocument(QJsonObject{{QStringLiteral("emulators"), emulators}}).toJson()) < 0)
        throw std::runtime_error("Cannot write the Auth emulator's configuration.");
    // Closing flushes the configuration to disk before the emulator process looks for it.
    config.close();

    m_process.setProgram(QStringLiteral("/bin/bash"));
    // After the script text, auth-emulator-keeper becomes $0 and the directory becomes $1, which
    // the script enters and shifts away; what is left is the command it runs. Entering the
    // directory is how the tool finds the firebase.json written above.
    m_process.setArguments({QStringLiteral("-c"), QString::fromLatin1(keeperScript),
                            QStringLiteral("auth-emulator-keeper"), m_dir.path(), executable,
                            QStringLiteral("emulators:start"), QStringLiteral("--only"),
                            QStringLiteral("auth"), QStringLiteral("--project"), projectId()});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // With the output in a file, nobody has to drain a pipe while the emulator runs, and logTail()
    // can quote it when the start fails.
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("emulator.log")));
    // Makes the keeper the leader of its own group, with a group id equal to its pid; the kill
    // with a negative pid in the destructor depends on that.
    m_process.setChildProcessModifier([] { ::setsid(); });
    m_process.start();
    if (!m_process.waitForStarted(10'000))
        throw std::runtime_error("Could not start the Auth emulator: " +
                                 m_process.errorString().toStdString());

    const QUrl probe(QStringLiteral("http://%1/emulator/v1/projects/%2/config").arg(host(), projectId()));
    // While the emulator boots, refused connections give no reply and simply lead to the next
    // probe 200 ms later.
    while (true) {
        if (const auto reply = request("GET", probe, {}, {}); reply && reply->status == 200)
            break;
        if (m_process.state() == QProcess::NotRunning ||
            clock.elapsed() > std::chrono::milliseconds(timeout).count())
            throw std::runtime_error(
                QStringLiteral("The Auth emulator did not answer on port %1 within %2 s. Its log:\n%3")
                    .arg(m_port)
                    .arg(timeout.count())
                    .arg(logTail())
                    .toStdString());
        QThread::msleep(200);
    }
}

// The owner token is what the emulator accepts as admin access. An empty body is sent as no bytes
// rather than as an empty JSON object, a status other than 200 becomes an exception quoting the
// reply, and a 200 whose body is not a JSON object yields an empty object.
QJsonObject AuthEmulator::call(const QByteArray &verb, const QString &path, const QJsonObject &body) const
{
    const auto reply = request(verb, QUrl(QStringLiteral("http://%1%2").arg(host(), path)),
                               body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(),
                               {{"Authorization", "Bearer owner"}});
    if (!reply || reply->status != 200)
        throw std::runtime_error("The Auth emulator refused " + path.toStdString() + ": " +
                                 (reply ? reply->body.toStdString() : std::string("no answer")));
    return QJsonDocument::fromJson(reply->body).object();
}

// Returns the localId from the reply, which is the uid that setDisabled expects.
QString AuthEmulator::createUser(const QString &email, const QString &password) const
{
    return call("POST",
                QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/accounts").arg(projectId()),
                {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})
        .value(QStringLiteral("localId"))
        .toString();
}

void AuthEmulator::setDisabled(const QString &uid, bool disabled) const
{
    call("POST",
         QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/accounts:update").arg(projectId()),
         {{QStringLiteral("localId"), uid}, {QStringLiteral("disableUser"), disabled}});
}

QList<QJsonObject> AuthEmulator::oobCodes() const
{
    QList<QJsonObject> codes;
    const QJsonArray all =
        call("GET", QStringLiteral("/emulator/v1/projects/%1/oobCodes").arg(projectId()), {})
            .value(QStringLiteral("oobCodes"))
            .toArray();
    for (const QJsonValue &code : all)
        codes << code.toObject();
    return codes;
}

void AuthEmulator::clearAccounts() const
{
    call("DELETE", QStringLiteral("/emulator/v1/projects/%1/accounts").arg(projectId()), {});
}

QString AuthEmulator::logTail() const
{
    QFile file(m_dir.filePath(QStringLiteral("emulator.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    return QString::fromUtf8(file.readAll().right(4000));
}

AuthEmulator *AuthEmulator::shared()
{
    static std::optional<std::string> failure;
    auto &instance = sharedInstance();
    if (failure)
        throw std::runtime_error(*failure);
    if (!instance) {
        try {
            // The shared pointer is assigned after start() has returned, so a throw destroys this
            // local emulator and leaves the shared pointer empty.
            auto started = std::make_unique<AuthEmulator>();
            started->start();
            instance = std::move(started);
            // Stopped while Qt still runs; the keeper covers the exits that skip this.
            qAddPostRoutine([] { sharedInstance().reset(); });
        } catch (const std::exception &error) {
            failure = error.what();
            throw;
        }
    }
    return instance.get();
}

// Despite its name, the result is non-empty as soon as one of the two emulators cannot run; an
// empty string means that both can.
QString AuthEmulator::bothMissing()
{
    if (const QString missing = missingRuntime(); !missing.isEmpty())
        return QStringLiteral("The Auth emulator needs %1.").arg(missing);
    if (!FirestoreEmulator::isInstalled())
        return QStringLiteral("The Firestore emulator is not installed.");
    return {};
}

AuthEmulator::Both AuthEmulator::sharedAndEmpty()
{
    // Braced initialisers are evaluated left to right, so a failing Auth start throws before
    // Firestore is touched. The Auth instance is kept between calls, which is why leftover
    // accounts have to be cleared here.
    Both both{shared(), FirestoreEmulator::shared()};
    both.auth->clearAccounts();
    both.firestore->wipe(projectId());
    return both;
}

} // namespace orvella::test
