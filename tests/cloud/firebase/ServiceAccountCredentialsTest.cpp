#include "cloud/firebase/ServiceAccountCredentials.h"

#include "LoopbackServer.h"
#include "cloud/CloudError.h"
#include "cloud/firebase/FirebaseAdminServices.h"
#include "support/Await.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using namespace orvella::cloud::firebase;
using orvella::test::HttpReply;
using orvella::test::HttpRequest;
using orvella::test::LoopbackServer;

namespace {

struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

Key generateRsaKey()
{
    return Key(EVP_RSA_gen(2048));
}

QByteArray privatePem(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

QByteArray fromBase64Url(const QByteArray &text)
{
    return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool verifies(EVP_PKEY *key, const QByteArray &jwt)
{
    const qsizetype lastDot = jwt.lastIndexOf('.');
    const QByteArray input = jwt.left(lastDot);
    const QByteArray signature = fromBase64Url(jwt.mid(lastDot + 1));
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    const bool ok =
        EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.constData()),
                         size_t(signature.size()), reinterpret_cast<const unsigned char *>(input.constData()),
                         size_t(input.size())) == 1;
    EVP_MD_CTX_free(context);
    return ok;
}

QJsonObject part(const QByteArray &jwt, int index)
{
    return QJsonDocument::fromJson(fromBase64Url(jwt.split('.').value(index))).object();
}

QByteArray keyJson(const QByteArray &pem, const QString &tokenUri)
{
    return QJsonDocument(QJsonObject{{u"type"_s, u"service_account"_s},
                                     {u"project_id"_s, u"demo-orvella"_s},
                                     {u"private_key_id"_s, u"key-1"_s},
                                     {u"private_key"_s, QString::fromLatin1(pem)},
                                     {u"client_email"_s, u"worker@demo-orvella.iam.gserviceaccount.com"_s},
                                     {u"token_uri"_s, tokenUri}})
        .toJson();
}

// A line from the middle of the key's PEM: what a leak would show.
QString keyFragment(const QByteArray &pem)
{
    return QString::fromLatin1(pem.split('\n').value(3));
}

template <typename T> CloudError failure(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const CloudError &error) {
        return error;
    }
    return CloudError(u"(no error)"_s, QString());
}

// The token endpoint: checks the grant, the claims and the signature with the test key's public half.
class TokenEndpoint {
public:
    explicit TokenEndpoint(EVP_PKEY *publicKey)
        : m_key(publicKey), m_server([this](const HttpRequest &request) { return answer(request); })
    {
    }
    QString uri() const { return m_server.baseUrl() + u"/token"_s; }
    int issued() const { return m_issued; }
    QStringList problems;
    std::optional<HttpReply> refusal;
    QJsonObject lastHeader;
    QJsonObject lastClaims;

private:
    HttpReply answer(const HttpRequest &request)
    {
        if (refusal)
            return *refusal;
        const QUrlQuery form(QString::fromUtf8(request.body));
        if (request.url.path() != u"/token"_s)
            problems << u"path "_s + request.url.path();
        if (form.queryItemValue(u"grant_type"_s, QUrl::FullyDecoded) !=
            u"urn:ietf:params:oauth:grant-type:jwt-bearer"_s)
            problems << u"grant type"_s;
        const QByteArray assertion = form.queryItemValue(u"assertion"_s, QUrl::FullyDecoded).toLatin1();
        if (!verifies(m_key, assertion))
            problems << u"signature"_s;
        lastHeader = part(assertion, 0);
        lastClaims = part(assertion, 1);
        ++m_issued;
        return {200, QJsonDocument(QJsonObject{{u"access_token"_s, u"access-%1"_s.arg(m_issued)},
                                               {u"expires_in"_s, 3600},
                                               {u"token_type"_s, u"Bearer"_s}})
                         .toJson()};
    }

    EVP_PKEY *m_key;
    LoopbackServer m_server;
    int m_issued = 0;
};

} // namespace

TEST(ServiceAccountCredentials, SignedAssertionIsExchangedAndTheTokenKeptUntilShortlyBeforeItExpires)
{
    const Key key = generateRsaKey();
    TokenEndpoint endpoint(key.get());
    const auto clock = std::make_shared<ManualClock>();
    ServiceAccountTokenSource source(
        ServiceAccountKey::fromJson(keyJson(privatePem(key.get()), endpoint.uri()), u"test"_s), clock);

    // Requests that start together share one exchange.
    auto first = source.idToken();
    auto second = source.idToken();
    EXPECT_EQ(await(std::move(first)), u"access-1"_s);
    EXPECT_EQ(await(std::move(second)), u"access-1"_s);
    EXPECT_EQ(endpoint.issued(), 1);
    EXPECT_TRUE(endpoint.problems.isEmpty()) << endpoint.problems.join(u", "_s).toStdString();
    EXPECT_EQ(endpoint.lastHeader.value(u"alg"_s).toString(), u"RS256"_s);
    EXPECT_EQ(endpoint.lastHeader.value(u"kid"_s).toString(), u"key-1"_s);
    EXPECT_EQ(endpoint.lastClaims.value(u"iss"_s).toString(),
              u"worker@demo-orvella.iam.gserviceaccount.com"_s);
    EXPECT_EQ(endpoint.lastClaims.value(u"aud"_s).toString(), endpoint.uri());
    EXPECT_TRUE(endpoint.lastClaims.value(u"scope"_s).toString().contains(u"auth/cloud-platform"_s));
    const qint64 issuedAt = endpoint.lastClaims.value(u"iat"_s).toInteger();
    EXPECT_EQ(issuedAt, clock->now().toMSecsSinceEpoch() / 1000);
    EXPECT_EQ(endpoint.lastClaims.value(u"exp"_s).toInteger() - issuedAt, 3600);

    clock->advanceMSecs(54 * 60 * 1000); // six minutes left: still good
    EXPECT_EQ(await(source.idToken()), u"access-1"_s);
    EXPECT_EQ(await(source.idToken()), u"access-1"_s);
    EXPECT_EQ(endpoint.issued(), 1);
    clock->advanceMSecs(2 * 60 * 1000); // four minutes left: a new one
    EXPECT_EQ(await(source.idToken()), u"access-2"_s);
    EXPECT_EQ(endpoint.issued(), 2);
    EXPECT_TRUE(endpoint.problems.isEmpty()) << endpoint.problems.join(u", "_s).toStdString();
}

TEST(ServiceAccountCredentials, RefusalsAndBadKeysNeverQuoteTheKey)
{
    const Key key = generateRsaKey();
    const QByteArray pem = privatePem(key.get());
    TokenEndpoint endpoint(key.get());
    endpoint.refusal =
        HttpReply{400, R"({"error":"invalid_grant","error_description":"Invalid JWT Signature."})"};
    ServiceAccountTokenSource refused(ServiceAccountKey::fromJson(keyJson(pem, endpoint.uri()), u"test"_s));
    const CloudError refusal = failure(refused.idToken());
    EXPECT_EQ(refusal.code(), ErrorCode::Unauthenticated);
    EXPECT_TRUE(refusal.message().contains(u"invalid_grant: Invalid JWT Signature."_s))
        << refusal.message().toStdString();

    QByteArray damaged = pem;
    damaged.replace(200, 40, QByteArray(40, 'A'));
    ServiceAccountTokenSource unreadable(
        ServiceAccountKey::fromJson(keyJson(damaged, endpoint.uri()), u"test"_s));
    const CloudError unreadableKey = failure(unreadable.idToken());
    EXPECT_EQ(unreadableKey.code(), ErrorCode::InvalidArgument);

    QTemporaryDir dir;
    const auto keyFile = [&dir](const QByteArray &contents) {
        const QString path = dir.filePath(u"key.json"_s);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(contents);
        return path;
    };
    QJsonObject notAService = QJsonDocument::fromJson(keyJson(pem, endpoint.uri())).object();
    notAService.insert(u"type"_s, u"authorized_user"_s);
    QJsonObject noEmail = QJsonDocument::fromJson(keyJson(pem, endpoint.uri())).object();
    noEmail.remove(u"client_email"_s);
    const struct {
        const char *what;
        QByteArray contents;
    } badFiles[] = {
        {"not JSON", "-----BEGIN PRIVATE KEY-----\n" + pem.mid(28, 300)},
        {"another kind of credential", QJsonDocument(notAService).toJson()},
        {"no client e-mail", QJsonDocument(noEmail).toJson()},
    };
    std::vector<CloudError> errors{refusal, unreadableKey};
    for (const auto &bad : badFiles) {
        try {
            ServiceAccountKey::fromFile(keyFile(bad.contents));
            ADD_FAILURE() << bad.what << " was accepted";
        } catch (const CloudError &error) {
            EXPECT_EQ(error.code(), ErrorCode::InvalidArgument) << bad.what;
            errors.push_back(error);
        }
    }
    try {
        ServiceAccountKey::fromFile(dir.filePath(u"missing.json"_s));
        ADD_FAILURE() << "a missing key file was accepted";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), ErrorCode::InvalidArgument);
    }
    for (const CloudError &error : errors) {
        EXPECT_FALSE(error.message().contains(keyFragment(pem))) << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(u"PRIVATE KEY"_s)) << error.message().toStdString();
    }
}

TEST(FirebaseAdminServices, SettingsAreCheckedBeforeAnythingIsOpened)
{
    const Key key = generateRsaKey();
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(u"key.json"_s);
    QFile file(keyFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(keyJson(privatePem(key.get()), u"http://127.0.0.1:9/token"_s));
    file.close();

    FirebaseAdminOptions production;
    production.serviceAccountFile = keyFile;
    production.storageBucket = u"demo-orvella.appspot.com"_s;
    const FirebaseAdminServices services = openFirebaseAdminServices(production);
    EXPECT_EQ(services.projectId, u"demo-orvella"_s); // from the key when the settings name none
    ASSERT_TRUE(services.documents && services.accounts && services.storage);

    FirebaseAdminOptions noKey = production;
    noKey.serviceAccountFile.clear();
    FirebaseAdminOptions noBucket = production;
    noBucket.storageBucket.clear();
    FirebaseAdminOptions someEmulated = production;
    someEmulated.firestoreEmulatorHost = u"127.0.0.1:8080"_s;
    FirebaseAdminOptions allEmulated = noKey;
    allEmulated.authEmulatorHost = allEmulated.firestoreEmulatorHost = allEmulated.storageEmulatorHost =
        u"127.0.0.1:8080"_s;
    const struct {
        const char *what;
        FirebaseAdminOptions options;
        QString named; // empty: accepted
    } cases[] = {
        {"no key file", noKey, u"serviceAccountFile"_s},
        {"no bucket", noBucket, u"storageBucket"_s},
        {"one emulator", someEmulated, u"storageEmulatorHost"_s},
        {"emulators without a project", allEmulated, u"projectId"_s},
    };
    for (const auto &c : cases) {
        try {
            openFirebaseAdminServices(c.options);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const CloudError &error) {
            EXPECT_EQ(error.code(), ErrorCode::InvalidArgument) << c.what;
            EXPECT_TRUE(error.message().contains(c.named)) << c.what << ": " << error.message().toStdString();
        }
    }
    allEmulated.projectId = u"demo-orvella"_s;
    EXPECT_EQ(openFirebaseAdminServices(allEmulated).projectId, u"demo-orvella"_s);
}
