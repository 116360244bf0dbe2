/*
 * Obtains and keeps the installation id and auth token that remote configuration requests carry.
 * credentials() drives the work: with no id held it registers an installation, with a token near
 * its end it asks for another, and otherwise it answers from memory. Both requests write their
 * results into the same members, and an empty m_fid is what marks the installation as
 * unregistered. Failures leave as exceptions through the awaited coroutine, and a destroyed object
 * ends a waiting call with a Cancelled error.
 */
#include "FirebaseInstallations.h"

#include "HttpClient.h"
#include "RestError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

namespace orvella::cloud::firebase {

namespace {

const QString sdkVersion = QStringLiteral("orvella:1");

QJsonObject parseObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw CloudError::internal(
            QStringLiteral("The installation service sent a reply that is not a JSON object."));
    return doc.object();
}

CloudError closed()
{
    return {ErrorCode::Cancelled, QStringLiteral("The remote configuration was closed.")};
}

} // namespace

FirebaseInstallations::FirebaseInstallations(FirebaseInstallationsOptions options, HttpClient &http)
    : m_options(std::move(options)), m_http(http)
{
    while (m_options.baseUrl.endsWith(QLatin1Char('/')))
        m_options.baseUrl.chop(1);
    // A caller can still set the clock to null; expiryFrom() and credentials() dereference it
    // without a check.
    if (!m_options.clock)
        m_options.clock = Clock::system();
}

FirebaseInstallations::~FirebaseInstallations()
{
    *m_alive = false;
}

QString FirebaseInstallations::generateFid()
{
    QByteArray bytes(17, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    // The low four bits stay random and the high four become 0111: 0xA5 turns into 0x75. The first
    // base64url character is therefore c, d, e or f.
    bytes[0] = char(0x70 | (quint8(bytes[0]) & 0x0f));
    // 17 bytes are 136 bits and encode to 23 characters without padding; 22 characters keep 132
    // bits, so the last four are dropped.
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).left(22));
}

qint64 FirebaseInstallations::expiryFrom(const QString &expiresIn) const
{
    // "604800s"
    bool ok = false;
    // "604800s" is read as 604800. Text without a positive number, empty text included, counts as
    // 3600 seconds; as credentials() renews an hour ahead, such a token is due again at the next
    // call.
    const qint64 seconds = QString(expiresIn).remove(QLatin1Char('s')).toLongLong(&ok);
    return m_options.clock->now().toMSecsSinceEpoch() + (ok && seconds > 0 ? seconds : 3600) * 1000;
}

QCoro::Task<> FirebaseInstallations::registerInstallation()
{
    // The coroutine holds its own reference to the flag, because the object may be destroyed
    // during the wait. After the co_await no member may be touched before the flag is read.
    const auto alive = m_alive;
    const QString fid = generateFid();
    QNetworkRequest request(
        QUrl(m_options.baseUrl + QStringLiteral("/v1/projects/%1/installations").arg(m_options.projectId)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Goog-Api-Key", m_options.apiKey.toUtf8());
    const QJsonObject body{{QStringLiteral("fid"), fid},
                           {QStringLiteral("authVersion"), QStringLiteral("FIS_v2")},
                           {QStringLiteral("appId"), m_options.appId},
                           {QStringLiteral("sdkVersion"), sdkVersion}};
    auto sending = m_http.send(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    const HttpResponse reply = co_await std::move(sending);
    if (!*alive)
        throw closed();
    if (!reply.ok())
        throw RestError::fromReply(reply.status, reply.body);
    const QJsonObject installation = parseObject(reply.body);
    const QJsonObject authToken = installation.value(QStringLiteral("authToken")).toObject();
    // The service may hand back another id than the one proposed; its answer is the one to use.
    m_fid = installation.value(QStringLiteral("fid")).toString(fid);
    m_refreshToken = installation.value(QStringLiteral("refreshToken")).toString();
    m_authToken = authToken.value(QStringLiteral("token")).toString();
    m_authTokenExpiresAtMSecs = expiryFrom(authToken.value(QStringLiteral("expiresIn")).toString());
    // An answer lacking either token empties m_fid again, so the next credentials() registers anew
    // instead of working with half an installation.
    if (m_refreshToken.isEmpty() || m_authToken.isEmpty()) {
        m_fid.clear();
        throw CloudError::internal(QStringLiteral("The installation service's answer lacks its tokens."));
    }
}

QCoro::Task<> FirebaseInstallations::generateAuthToken()
{
    const auto alive = m_alive;
    QNetworkRequest request(
        QUrl(m_options.baseUrl + QStringLiteral("/v1/projects/%1/installations/%2/authTokens:generate")
                                     .arg(m_options.projectId, m_fid)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Goog-Api-Key", m_options.apiKey.toUtf8());
    request.setRawHeader("Authorization", "FIS_v2 " + m_refreshToken.toUtf8());
    const QJsonObject body{
        {QStringLiteral("installation"), QJsonObject{{QStringLiteral("sdkVersion"), sdkVersion},
                                                     {QStringLiteral("appId"), m_options.appId}}}};
    auto sending = m_http.send(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    const HttpResponse reply = co_await std::move(sending);
    if (!*alive)
        throw closed();
    if (reply.status == 401 || reply.status == 404) {
        // The installation is gone on the service's side: the next use registers a new one.
        m_fid.clear();
        m_refreshToken.clear();
    }
    // A 401 or 404 still fails this call; the registration happens when credentials() is called
    // again and finds m_fid empty.
    if (!reply.ok())
        throw RestError::fromReply(reply.status, reply.body);
    const QJsonObject token = parseObject(reply.body);
    m_authToken = token.value(QStringLiteral("token")).toString();
    m_authTokenExpiresAtMSecs = expiryFrom(token.value(QStringLiteral("expiresIn")).toString());
}

QCoro::Task<FirebaseInstallations::Credentials> FirebaseInstallations::credentials()
{
    const auto alive = m_alive;
    // Renewal starts an hour ahead: a token that ends at 12:00 is renewed by a call at 11:00, but
    // not by one at 10:59.
    if (m_fid.isEmpty()) {
        auto registering = registerInstallation();
        co_await std::move(registering);
    } else if (m_options.clock->now().toMSecsSinceEpoch() + 3600 * 1000 >= m_authTokenExpiresAtMSecs) {
        auto generating = generateAuthToken();
        co_await std::move(generating);
    }
    if (!*alive)
        throw closed();
    co_return Credentials{m_fid, m_authToken};
}

} // namespace orvella::cloud::firebase
