/*
 * Fetches configuration values over REST and hands them to m_values, which also holds the defaults
 * and answers the getters. fetchAndActivate() first asks m_values whether the last fetch is recent
 * enough to skip this one, then gets the installation's credentials, sends the request and acts on
 * the status and state of the reply. One HTTP client serves both this class and m_installations,
 * so a time-out set through setConfigSettings() applies to both. The ETag of one reply goes into
 * the next request, which lets the service answer that nothing changed.
 */
#include "FirebaseRemoteConfig.h"

#include "FirebaseInstallations.h"
#include "HttpClient.h"
#include "RestError.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>
#include <QUrl>

namespace orvella::cloud::firebase {

// m_settings is declared after m_http and is not constructed yet at this point, so the first
// time-out is read from a temporary RemoteConfigSettings.
FirebaseRemoteConfig::FirebaseRemoteConfig(FirebaseRemoteConfigOptions options)
    : m_options(std::move(options)), m_http(std::make_unique<HttpClient>(RemoteConfigSettings{}.fetchTimeout))
{
    while (m_options.remoteConfigUrl.endsWith(QLatin1Char('/')))
        m_options.remoteConfigUrl.chop(1);
    if (!m_options.clock)
        m_options.clock = Clock::system();
    if (m_options.languageCode.isEmpty())
        m_options.languageCode = QLocale::system().bcp47Name();
    // m_installations keeps a reference to *m_http. The client is therefore created before it and,
    // by the member order, destroyed after it.
    m_installations = std::make_unique<FirebaseInstallations>(
        FirebaseInstallationsOptions{m_options.apiKey, m_options.projectId, m_options.appId,
                                     m_options.installationsUrl, m_options.clock},
        *m_http);
}

FirebaseRemoteConfig::~FirebaseRemoteConfig()
{
    *m_alive = false;
}

void FirebaseRemoteConfig::setConfigSettings(const RemoteConfigSettings &settings)
{
    m_settings = settings;
    m_http->setTimeout(settings.fetchTimeout);
}

void FirebaseRemoteConfig::setDefaults(const QVariantMap &defaults)
{
    m_values.setDefaults(defaults);
}

QCoro::Task<bool> FirebaseRemoteConfig::fetchAndActivate()
{
    // Taken before the requests, so the interval counts from the start of a fetch: one begun at
    // 10:00:00 and answered at 10:00:20 is recorded as 10:00:00.
    const Timestamp now = m_options.clock->now();
    if (m_values.fetchedWithin(now, m_settings.minimumFetchInterval)) {
        // Throttled: the values fetched last are active already, nothing new to activate.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return false;
    }
    const auto alive = m_alive;
    auto identifying = m_installations->credentials();
    const FirebaseInstallations::Credentials installation = co_await std::move(identifying);
    if (!*alive)
        co_return false;

    QNetworkRequest request(
        QUrl(m_options.remoteConfigUrl +
             QStringLiteral("/v1/projects/%1/namespaces/firebase:fetch").arg(m_options.projectId)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Goog-Api-Key", m_options.apiKey.toUtf8());
    request.setRawHeader("If-None-Match", m_etag.isEmpty() ? QByteArrayLiteral("*") : m_etag);
    const QJsonObject body{{QStringLiteral("sdk_version"), QStringLiteral("orvella:1")},
                           {QStringLiteral("app_instance_id"), installation.fid},
                           {QStringLiteral("app_instance_id_token"), installation.authToken},
                           {QStringLiteral("app_id"), m_options.appId},
                           {QStringLiteral("language_code"), m_options.languageCode},
                           {QStringLiteral("time_zone"), QString::fromUtf8(QTimeZone::systemTimeZoneId())}};
    auto sending = m_http->send(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    const HttpResponse reply = co_await std::move(sending);
    if (!*alive)
        co_return false;
    // The fetch counts for the throttle, while the active values and the ETag stay as they are.
    if (reply.status == 304) {
        m_values.fetched(now);
        co_return false;
    }
    if (reply.status != 200)
        throw RestError::fromReply(reply.status, reply.body);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw CloudError::internal(
            QStringLiteral("The remote configuration sent a reply that is not a JSON object."));
    const QJsonObject fetched = doc.object();
    const QString state = fetched.value(QStringLiteral("state")).toString();
    // Thrown before fetched() and the new ETag are recorded, so this failure does not start the
    // interval and the next call may ask again at once.
    if (state == QLatin1StringView("INSTANCE_STATE_UNSPECIFIED"))
        throw CloudError(ErrorCode::Unavailable,
                         QStringLiteral("The remote configuration could not answer for this installation."));
    m_values.fetched(now);
    m_etag = reply.header("ETag");
    if (state == QLatin1StringView("NO_CHANGE"))
        co_return false;
    // NO_TEMPLATE and EMPTY_CONFIG: the platform has no values, only the defaults count.
    QHash<QString, QString> values;
    // Without "entries" toObject() yields an empty object, and activate() receives an empty set.
    // An entry that is not a JSON string is taken over as an empty string.
    const QJsonObject entries = fetched.value(QStringLiteral("entries")).toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        values.insert(it.key(), it.value().toString());
    co_return m_values.activate(std::move(values));
}

} // namespace orvella::cloud::firebase
