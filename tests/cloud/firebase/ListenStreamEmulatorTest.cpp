// Faults of the Listen stream on the Firestore emulator: a connection cut in the middle of a
// listen, tokens the emulator refuses, a target the security rules refuse on a shared stream, and
// a store destroyed by its own listener.
#include "cloud/firebase/RestDocumentStore.h"
#include "support/Await.h"
#include "support/FirestoreEmulator.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using orvella::test::FirestoreEmulator;

namespace orvella::cloud::firebase {

using orvella::test::waitUntil;

namespace {

const QString ProjectId = u"demo-orvella-listen"_s;

// A TCP relay on loopback between the client and the emulator, whose connections a test can cut
// while it goes on accepting new ones: a network that drops under a live stream.
class CuttableProxy {
public:
    explicit CuttableProxy(quint16 target) : m_target(target)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                ++m_accepted;
                auto *upstream = new QTcpSocket(client);
                const auto relay = [](QTcpSocket *from, QTcpSocket *to) {
                    QObject::connect(from, &QTcpSocket::readyRead, to,
                                     [from, to] { to->write(from->readAll()); });
                };
                relay(client, upstream);
                relay(upstream, client);
                QObject::connect(upstream, &QTcpSocket::connected, client,
                                 [client, upstream] { upstream->write(client->readAll()); });
                QObject::connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::abort);
                QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
                upstream->connectToHost(QHostAddress::LocalHost, m_target);
                m_clients << client;
            }
        });
    }

    QString endpoint() const { return u"127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    int accepted() const { return m_accepted; }

    void cut()
    {
        for (const QPointer<QTcpSocket> &client : std::as_const(m_clients))
            if (client)
                client->abort();
        m_clients.clear();
    }

private:
    quint16 m_target;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_clients;
    int m_accepted = 0;
};

QByteArray base64Url(const QJsonObject &object)
{
    return QJsonDocument(object)
        .toJson(QJsonDocument::Compact)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// An unsigned ID token, as the Auth emulator issues them, expiring at `expires` (seconds).
QString idToken(const QString &uid, qint64 expires)
{
    const qint64 issuedAt = expires - 3600;
    const QJsonObject claims{{u"iss"_s, QString(u"https://securetoken.google.com/"_s + ProjectId)},
                             {u"aud"_s, ProjectId},
                             {u"sub"_s, uid},
                             {u"user_id"_s, uid},
                             {u"iat"_s, issuedAt},
                             {u"auth_time"_s, issuedAt},
                             {u"exp"_s, expires}};
    return QString::fromLatin1(base64Url({{u"alg"_s, u"none"_s}, {u"typ"_s, u"JWT"_s}}) + '.' +
                               base64Url(claims) + '.');
}

RestStoreOptions storeOn(const FirestoreEmulator &emulator, const QString &token)
{
    RestStoreOptions options;
    options.baseUrl = emulator.baseUrl();
    options.projectId = ProjectId;
    options.accessToken = [token] { return token; };
    options.listenEndpoint = u"127.0.0.1:%1"_s.arg(emulator.port());
    options.listenTls = false;
    options.listenBackoff = std::chrono::milliseconds(50);
    return options;
}

// Each snapshot of a query as its "id=value" entries.
struct Heard {
    QList<QStringList> snapshots;
    std::optional<CloudError> error;

    QuerySnapshotHandler handler()
    {
        return [this](const QuerySnapshot &snapshot) {
            QStringList entries;
            for (const DocumentSnapshot &document : snapshot)
                entries << document.id() + u'=' + document.data().value(u"v"_s).debugString();
            snapshots << entries;
        };
    }
    ErrorHandler errors()
    {
        return [this](const CloudError &e) { error = e; };
    }
    QStringList last() const { return snapshots.isEmpty() ? QStringList() : snapshots.last(); }
};

class ListenStreamEmulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        try {
            m_emulator = FirestoreEmulator::shared();
        } catch (const std::exception &error) {
            FAIL() << error.what();
        }
        if (!m_emulator)
            GTEST_SKIP() << "The Firestore emulator is not installed.";
        ASSERT_NO_THROW(m_emulator->wipe(ProjectId));
        m_writer = std::make_unique<RestDocumentStore>(storeOn(*m_emulator, u"owner"_s));
    }

    void write(const QString &path, int v) { await(m_writer->set(DocumentPath::parse(path), {{u"v"_s, v}})); }

    FirestoreEmulator *m_emulator = nullptr;
    std::unique_ptr<RestDocumentStore> m_writer;
};

} // namespace

// Each cut drops the stream; the store reconnects, resumes from its token, and the listener sees
// every change exactly once: the one made while it was away included.
TEST_F(ListenStreamEmulator, CutConnectionResumesWithoutLosingOrRepeatingAChange)
{
    CuttableProxy proxy(m_emulator->port());
    RestStoreOptions options = storeOn(*m_emulator, u"owner"_s);
    options.listenEndpoint = proxy.endpoint();
    RestDocumentStore store(options);
    write(u"feed/a"_s, 0);
    Heard heard;
    const auto registration =
        store.listenQuery(Query(CollectionPath::parse(u"feed"_s)), heard.handler(), heard.errors());
    ASSERT_TRUE(waitUntil([&] { return heard.last() == QStringList{u"a=0"_s}; }));

    QList<QStringList> expected{{u"a=0"_s}};
    QStringList current{u"a=0"_s};
    for (int round = 1; round <= 3; ++round) {
        proxy.cut();
        // Written while the listener is away: it must arrive after the reconnection.
        const QString id = QString(QChar(u'a' + round));
        write(u"feed/"_s + id, round);
        current << id + u'=' + QString::number(round);
        expected << current;
        ASSERT_TRUE(waitUntil([&] { return heard.last() == current; }))
            << "round " << round << ", last heard " << heard.last().join(u' ').toStdString();
    }
    // One more change on the resumed stream.
    write(u"feed/a"_s, 9);
    current[0] = u"a=9"_s;
    expected << current;
    ASSERT_TRUE(waitUntil([&] { return heard.last() == current; }));
    EXPECT_EQ(heard.snapshots, expected);
    EXPECT_GE(proxy.accepted(), 4); // it did reconnect after every cut
    EXPECT_FALSE(heard.error);
}

// A token the emulator will not take ends the listener with an error, soon: no endless retry.
// (The emulator takes expired tokens; ListenStreamTest covers those against a stand-in.)
TEST_F(ListenStreamEmulator, RefusedTokenEndsTheListenerWithAnError)
{
    const struct {
        const char *name;
        QString token;
    } cases[]{{"not a token", u"not-a-token"_s}, {"malformed", u"a.b.c"_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RestDocumentStore store(storeOn(*m_emulator, c.token));
        Heard heard;
        const auto registration =
            store.listenQuery(Query(CollectionPath::parse(u"feed"_s)), heard.handler(), heard.errors());
        ASSERT_TRUE(waitUntil([&] { return heard.error.has_value(); }, std::chrono::seconds(10)));
        EXPECT_EQ(heard.error->code(), ErrorCode::InvalidArgument); // the emulator's answer to a bad JWT
        EXPECT_FALSE(heard.error->message().contains(c.token)) << heard.error->message().toStdString();
        EXPECT_TRUE(heard.snapshots.isEmpty());
    }
}

// A listener whose store goes away from inside its own handler: nothing more reaches it, and the
// stream closes without a hang.
TEST_F(ListenStreamEmulator, StoreDestroyedByItsListener)
{
    auto store = std::make_unique<RestDocumentStore>(storeOn(*m_emulator, u"owner"_s));
    int heard = 0;
    ListenerRegistration registration = store->listenQuery(Query(CollectionPath::parse(u"feed"_s)),
                                                           [&](const QuerySnapshot &) {
                                                               ++heard;
                                                               store.reset();
                                                           },
                                                           {});
    ASSERT_TRUE(waitUntil([&] { return !store; }));
    registration.reset(); // after its store: harmless
    write(u"feed/x"_s, 1);
    QDeadlineTimer settle(std::chrono::milliseconds(300));
    waitUntil([&] { return settle.hasExpired(); });
    EXPECT_EQ(heard, 1);
}

// With security rules: a refused target ends its own listener with permission-denied, while the
// other targets of the same stream go on.
TEST(ListenStreamRules, RefusedTargetEndsOnlyItsListener)
{
    if (!FirestoreEmulator::isInstalled())
        GTEST_SKIP() << "The Firestore emulator is not installed.";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString rules = dir.filePath(u"firestore.rules"_s);
    {
        QFile file(rules);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("rules_version = '2';\nservice cloud.firestore {\n  match /databases/{db}/documents {\n"
                   "    match /open/{id} { allow read: if request.auth != null; }\n  }\n}\n");
    }
    FirestoreEmulator emulator;
    emulator.setRulesFile(rules);
    ASSERT_NO_THROW(emulator.start());

    RestDocumentStore owner(storeOn(emulator, u"owner"_s));
    RestDocumentStore store(storeOn(emulator, idToken(u"someone"_s, 4'000'000'000)));
    Heard open;
    Heard secret;
    const auto openRegistration =
        store.listenQuery(Query(CollectionPath::parse(u"open"_s)), open.handler(), open.errors());
    const auto secretRegistration =
        store.listenQuery(Query(CollectionPath::parse(u"secret"_s)), secret.handler(), secret.errors());
    ASSERT_TRUE(waitUntil([&] { return secret.error.has_value(); }));
    EXPECT_EQ(secret.error->code(), ErrorCode::PermissionDenied);
    EXPECT_TRUE(secret.snapshots.isEmpty());

    await(owner.set(DocumentPath::parse(u"open/a"_s), {{u"v"_s, 1}}));
    ASSERT_TRUE(waitUntil([&] { return open.last() == QStringList{u"a=1"_s}; }));
    EXPECT_FALSE(open.error);
}

} // namespace orvella::cloud::firebase
