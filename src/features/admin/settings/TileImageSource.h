#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

namespace orvella::features::admin::settings {

// Pictures for the photo tiles. A file address (the local backend's storage) is read from the file
// itself; an http(s) address goes through one process-wide network access with a disk cache, so a
// tile seen once is not downloaded again. Decoding runs on a worker thread, at most `decodeSide`
// pixels on the shorter side, so a large picture never holds up the page.
class TileImageSource {
public:
    static constexpr int decodeSide = 200;
    static constexpr qint64 cacheBytes = 50 * 1024 * 1024;

    // Throws std::runtime_error when the picture cannot be had.
    static QCoro::Task<QImage> load(QString address);
    // Where downloaded pictures are kept; the application's cache folder unless set before the
    // first download.
    static void setCacheFolder(const QString &folder);

private:
    TileImageSource() = delete;
};

} // namespace orvella::features::admin::settings
