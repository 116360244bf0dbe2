/*
 * Reads the configuration file, turns its values into text and makes them active in m_values,
 * which the getters read. fetchAndActivate asks m_values whether the last fetch is recent enough;
 * if not, it has the worker run readValues and waits with a time-out. Only after a successful read
 * does it record the fetch and activate the values, so a read that fails or times out throws with
 * m_values untouched.
 */
#include "LocalRemoteConfig.h"

#include "SerialWorker.h"
#include "cloud/CloudError.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <thread>

namespace orvella::cloud::local {

namespace {

using Values = QHash<QString, QString>;

QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers below 9.0e15 are still exact in a double and become plain integers, so 5.0
        // gives "5". Others get 17 significant digits, enough to read the same double back: 0.1
        // gives "0.10000000000000001".
        if (std::trunc(d) == d && std::abs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// Missing file: the platform has no values, only the defaults count.
Values readValues(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw CloudError::unavailable(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw CloudError::failedPrecondition(
            QStringLiteral("%1 is not a JSON object: %2").arg(fileName, error.errorString()));
    Values values;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A null entry is dropped, so its key counts as absent instead of holding an empty text.
        if (!it.value().isNull())
            values.insert(it.key(), textOf(it.value()));
    }
    return values;
}

} // namespace

LocalRemoteConfig::LocalRemoteConfig(LocalRemoteConfigOptions options)
    : m_file(QDir(options.dataFolder).absoluteFilePath(fileName())),
      m_clock(options.clock ? options.clock : Clock::system()), m_delay(options.artificialDelay),
      m_worker(std::make_unique<SerialWorker>())
{
}

LocalRemoteConfig::~LocalRemoteConfig()
{
    *m_alive = false;
}

void LocalRemoteConfig::setConfigSettings(const RemoteConfigSettings &settings)
{
    m_settings = settings;
}

void LocalRemoteConfig::setDefaults(const QVariantMap &defaults)
{
    m_values.setDefaults(defaults);
}

QCoro::Task<bool> LocalRemoteConfig::fetchAndActivate()
{
    const Timestamp now = m_clock->now();
    if (m_values.fetchedWithin(now, m_settings.minimumFetchInterval)) {
        // Throttled: the values fetched last are active already, nothing new to activate.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return false;
    }
    // A copy of the pointer, since the object may be destroyed while this coroutine is suspended,
    // and its member with it.
    const auto alive = m_alive;
    QFutureWatcher<Values> watcher;
    // File name and delay are copied in, so the job needs nothing from this object.
    auto future = m_worker->run([file = m_file, delay = m_delay] {
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        return readValues(file);
    });
    watcher.setFuture(future);
    // Signals of the watcher arrive through this thread's event loop, so nothing is missed here.
    const auto finished = co_await qCoro(&watcher, &QFutureWatcherBase::finished, m_settings.fetchTimeout);
    // An empty result means the time-out came first; the read is not cancelled, its outcome is
    // just dropped.
    if (!finished)
        throw CloudError(ErrorCode::DeadlineExceeded,
                         QStringLiteral("Fetching the remote configuration timed out."));
    const Values fetched = future.result(); // rethrows the reader's CloudError
    if (!*alive)
        co_return false;
    // The time was taken before the read, so the minimum interval counts from the start of the
    // fetch.
    m_values.fetched(now);
    co_return m_values.activate(fetched);
}

} // namespace orvella::cloud::local
