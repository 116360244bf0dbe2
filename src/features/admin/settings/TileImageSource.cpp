/*
 * Turns a picture address into a decoded, scaled-down image. load() picks the way by the address:
 * a local file is opened and decoded on a worker thread, while a web address is first fetched
 * through the shared network manager and its bytes are then decoded on a worker. Both ways end in
 * a Decoded, whose error text load() turns into an exception on the caller's side.
 */
#include "TileImageSource.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <stdexcept>

namespace orvella::features::admin::settings {

namespace {

QString &cacheFolder()
{
    static QString folder;
    return folder;
}

// Lives as long as the application, so a download never outlives the manager that owns its reply.
QNetworkAccessManager &network()
{
    static QPointer<QNetworkAccessManager> manager;
    // The pointer turns null when the application object, its parent, is destroyed, and the next
    // call builds a new manager. The cache folder is read only here, so changing it later does not
    // move a running cache.
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        auto *cache = new QNetworkDiskCache(manager);
        QString folder = cacheFolder();
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                     QStringLiteral("/photo-tiles");
        cache->setCacheDirectory(folder);
        cache->setMaximumCacheSize(TileImageSource::cacheBytes);
        manager->setCache(cache);
    }
    return *manager;
}

struct Decoded {
    QImage image;
    QString error;
};

// Runs on a worker thread; answers rather than throws.
Decoded decode(QIODevice &device)
{
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        // The larger factor belongs to the shorter side, which ends at decodeSide: 4000 x 3000
        // gives 0.05 and 0.067, so the picture is read as 267 x 200. A picture of 150 x 900 gives
        // 1.33 and is never enlarged.
        const double factor = std::max(double(TileImageSource::decodeSide) / size.width(),
                                       double(TileImageSource::decodeSide) / size.height());
        if (factor < 1)
            reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * factor))),
                                       std::max(1, int(std::lround(size.height() * factor)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {{}, reader.errorString()};
    return {std::move(image), {}};
}

Decoded decodeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    return decode(file);
}

Decoded decodeBytes(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(buffer);
}

} // namespace

void TileImageSource::setCacheFolder(const QString &folder)
{
    cacheFolder() = folder;
}

QCoro::Task<QImage> TileImageSource::load(QString address)
{
    const QUrl url(address);
    Decoded decoded;
    // A plain path without the file scheme does not count as local and ends in the exception
    // below.
    if (url.isLocalFile()) {
        QFuture<Decoded> decoding =
            QtConcurrent::run([path = url.toLocalFile()] { return decodeFile(path); });
        decoded = co_await std::move(decoding);
    } else if (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http")) {
        QNetworkRequest request(url);
        // A cached copy is used even when it is stale.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        QNetworkReply *reply = network().get(request);
        co_await reply;
        // Deletion waits for the event loop, so the reply must be read before the next co_await.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            throw std::runtime_error(reply->errorString().toStdString());
        QFuture<Decoded> decoding = QtConcurrent::run(decodeBytes, reply->readAll());
        decoded = co_await std::move(decoding);
    } else {
        throw std::runtime_error("not a picture address: " + address.toStdString());
    }
    if (decoded.image.isNull())
        throw std::runtime_error(decoded.error.toStdString());
    co_return decoded.image;
}

} // namespace orvella::features::admin::settings
