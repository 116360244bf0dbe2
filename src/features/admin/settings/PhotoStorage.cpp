/*
 * Names the school's uploaded photos, recovers an object's path from its download address and
 * deletes a photo's files. Uploads live under one folder per school, and objectPathOf() accepts
 * only addresses that lead directly into the given school's folder. Deletion relies on that: an
 * entry with an original address is resolved to a path first, and the names of its smaller copies
 * are derived from it.
 */
#include "PhotoStorage.h"

#include "cloud/ObjectStorage.h"
#include "core/async/Detached.h"
#include "core/log/Log.h"

#include <QUrl>
#include <exception>
#include <stdexcept>

namespace orvella::features::admin::settings {

namespace {

// Used both to build paths and to recognise them, so after a change objectPathOf() would no longer
// accept addresses of objects stored under the old folder.
const QString uploadsFolder = QStringLiteral("school_uploads");

// Accepts ASCII only, so an accented letter counts as not plain. Every accepted character fits
// into one QChar, which makes the narrowing in objectName() lossless.
bool isPlain(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'.' ||
           c == U'_' || c == U'-';
}

} // namespace

QString PhotoStorage::objectName(const QString &chosenFileName, qint64 msecs)
{
    QString name;
    // Goes by code point, so an emoji made of two UTF-16 units becomes one underscore. "my
    // photo(1).jpg" becomes "my_photo_1_.jpg".
    for (const char32_t c : chosenFileName.toUcs4())
        name += isPlain(c) ? QChar(char16_t(c)) : QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("_");
    if (name.size() > maxNameLength) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const qsizetype extensionLength = dot > 0 ? name.size() - dot : 0;
        // An "extension" longer than the name may keep is just part of the name.
        const QString extension = extensionLength < maxNameLength / 2 ? name.mid(dot) : QString();
        name = name.left(maxNameLength - extension.size()) + extension;
    }
    return QStringLiteral("about_school_%1_").arg(msecs) + name;
}

QString PhotoStorage::objectPath(const QString &schoolId, const QString &objectName)
{
    return uploadsFolder + QLatin1Char('/') + schoolId + QLatin1Char('/') + objectName;
}

// For school "s1", an http address whose path ends in "/o/school_uploads%2Fs1%2Fa.jpg" gives
// "school_uploads/s1/a.jpg". Another school's folder gives no value.
std::optional<QString> PhotoStorage::objectPathOf(const QString &downloadUrl, const QString &schoolId)
{
    const QUrl url(downloadUrl, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // Cloud Storage names the object, percent-encoded as one segment, after "/o/"; a local file
    // address has it as the end of its path.
    QString path = url.path(QUrl::FullyDecoded);
    const qsizetype marker = path.indexOf(QStringLiteral("/o/"));
    if (url.scheme().startsWith(QStringLiteral("http")) && marker >= 0)
        path = path.mid(marker + 3);
    const QString prefix = uploadsFolder + QLatin1Char('/') + schoolId + QLatin1Char('/');
    // The folder must start the path or follow a slash, so "old_school_uploads/s1/" does not
    // match. In the second case the slash itself is skipped below.
    const qsizetype start = path.startsWith(prefix) ? 0 : path.lastIndexOf(QLatin1Char('/') + prefix);
    if (start < 0)
        return std::nullopt;
    const QString objectPath = path.mid(start == 0 ? 0 : start + 1);
    // Refuses the bare folder and anything in a deeper folder.
    if (objectPath.size() == prefix.size() || objectPath.mid(prefix.size()).contains(QLatin1Char('/')))
        return std::nullopt;
    return objectPath;
}

// Storage errors are logged and not passed on, so the caller cannot tell from the task whether the
// files are gone. The storage is held by reference and must outlive the task.
QCoro::Task<> PhotoStorage::removeFiles(cloud::ObjectStorage &storage, PhotoEntry entry, QString schoolId)
{
    const QString original = entry.originalUrl();
    if (!original.isEmpty()) {
        try {
            const std::optional<QString> path = objectPathOf(original, schoolId);
            // Caught by the outer handler below, so an unrecognised address is logged and nothing
            // is deleted.
            if (!path)
                throw std::invalid_argument("the address is not one of the school's uploads: " +
                                            original.toStdString());
            auto removing = storage.remove(*path);
            co_await std::move(removing);
            core::log::line(QStringLiteral("Deleted original from Storage: ") + *path);
            const qsizetype dot = path->lastIndexOf(QLatin1Char('.'));
            // A dot counts only after the last slash, so one in the school id is not mistaken for
            // an extension. "a.jpg" leads to "a_medium.webp" and "a_thumb.webp".
            const QString base = dot > path->lastIndexOf(QLatin1Char('/')) ? path->left(dot) : *path;
            const struct {
                const char *suffix;
                const char *what;
            } derived[] = {{"_medium.webp", "medium"}, {"_thumb.webp", "thumb"}};
            for (const auto &file : derived) {
                // Each copy has its own handler, so failing to delete the medium one does not keep
                // the thumb from being tried.
                try {
                    auto removingDerived = storage.remove(base + QLatin1String(file.suffix));
                    co_await std::move(removingDerived);
                } catch (...) {
                    core::log::line(
                        QStringLiteral("Failed to delete %1: %2")
                            .arg(QLatin1String(file.what), core::async::describe(std::current_exception())));
                }
            }
        } catch (...) {
            core::log::line(QStringLiteral("Failed to delete associated image files from storage: ") +
                            core::async::describe(std::current_exception()));
        }
        co_return;
    }
    // Reached only by entries without an original address. The one file is removed by its address,
    // with no copies derived.
    const QString view = entry.url();
    if (view.isEmpty())
        co_return;
    try {
        auto removing = storage.removeByUrl(view);
        co_await std::move(removing);
    } catch (...) {
        core::log::line(QStringLiteral("Failed to delete old string URL image from storage: ") +
                        core::async::describe(std::current_exception()));
    }
}

} // namespace orvella::features::admin::settings
