/*
 * Learns a picture file's byte size and dimensions without blocking the caller. inspectNow() reads
 * on a worker thread and returns its failures as values; inspect() awaits it and turns a read
 * failure into an exception on its own side.
 */
#include "PictureFile.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace orvella::features::admin::settings {

namespace {

struct Inspection {
    PictureFile picture;
    QString readError; // the file could not be read
};

// Runs on a worker thread: it only answers, never throws (an exception would not cross the thread
// as itself).
Inspection inspectNow(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString())};
    PictureFile picture;
    picture.size = file.size();
    // An empty file is an answer, not an error: size 0 and no dimensions.
    if (picture.size == 0)
        return {picture, {}};
    QImageReader reader(&file);
    // Judges by the bytes, so a PNG named .jpg is still recognised.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {picture, {}};
    QSize size = reader.size();
    if (!size.isValid()) {
        const QImage image = reader.read();
        if (image.isNull()) {
            picture.decodeError = reader.errorString();
            return {picture, {}};
        }
        size = image.size();
    }
    picture.width = size.width();
    picture.height = size.height();
    return {picture, {}};
}

} // namespace

QCoro::Task<PictureFile> PictureFile::inspect(QString path)
{
    // The path is captured by value, so the worker does not depend on the coroutine's own
    // variable.
    QFuture<Inspection> inspecting = QtConcurrent::run([path] { return inspectNow(path); });
    const Inspection inspection = co_await std::move(inspecting);
    if (!inspection.readError.isEmpty())
        throw std::runtime_error(inspection.readError.toStdString());
    co_return inspection.picture;
}

} // namespace orvella::features::admin::settings
