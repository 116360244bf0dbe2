/*
 * Keeps objects as plain files below one root folder and works on them in jobs on a worker.
 * Lookups go through resolve(), which maps an object path to a file and refuses to leave the root.
 * An upload is a chain of jobs, one to open and one for each chunk, sharing an Upload; the object
 * appears under its name only when the last chunk is committed. Targets being written are entered
 * in a set that list() uses to leave out temporary files. Coroutine and jobs hold what they need
 * themselves, so an upload can outlast the storage object.
 */
#include "LocalObjectStorage.h"

#include "ObjectPath.h"
#include "SerialWorker.h"
#include "cloud/CloudError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <exception>

namespace orvella::cloud::local {

namespace {

// Create makes the missing folders on the way to an object, for uploads. Leave changes nothing, so
// looking up a missing object leaves no empty folders behind.
enum class Parents { Create, Leave };

// The file of an object, after checking every step from the root: no symbolic link anywhere
// below the root, and the folder that holds it canonically inside the root.
QString resolve(const QString &root, const QString &path, Parents parents)
{
    const QStringList segments = ObjectPath::segments(path);
    QString current = root;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        current += QLatin1Char('/') + segments.at(i);
        const QFileInfo info(current);
        // Asked before exists(), which follows links and would report a dangling one as merely
        // missing.
        if (info.isSymLink())
            throw CloudError::invalidArgument(
                QStringLiteral("Invalid object path: it passes a symbolic link."));
        const bool last = i == segments.size() - 1;
        // The last segment is neither created nor required, so the caller decides what it must be.
        // For "a/b/c.txt", Create makes a and a/b and returns the path of c.txt whether or not it
        // exists.
        if (last || !info.exists()) {
            if (!last && parents == Parents::Create && !QDir().mkdir(current))
                throw CloudError::unavailable(QStringLiteral("Cannot create a storage folder."));
            continue;
        }
        if (!info.isDir())
            throw CloudError::failedPrecondition(
                QStringLiteral("An object is in the way of the path \"%1\".").arg(path));
    }
    const QString parent = QFileInfo(current).absolutePath();
    const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
    // An empty result means that the folder does not exist, as can happen with Leave; the caller
    // then finds no object. The slash in the comparison keeps a sibling such as "/data/root2" from
    // passing for a part of "/data/root".
    if (!canonicalParent.isEmpty() && canonicalParent != root &&
        !canonicalParent.startsWith(root + QLatin1Char('/')))
        throw CloudError::invalidArgument(
            QStringLiteral("Invalid object path: it leaves the storage folder."));
    return current;
}

QString existingObject(const QString &root, const QString &path)
{
    const QString file = resolve(root, path, Parents::Leave);
    const QFileInfo info(file);
    if (!info.isFile())
        throw CloudError::notFound(QStringLiteral("No object at \"%1\".").arg(path));
    return file;
}

// Empty folders left by a removal go too, so that a deleted school leaves nothing behind.
void pruneEmptyFolders(const QString &root, QString folder)
{
    while (folder != root && folder.startsWith(root + QLatin1Char('/'))) {
        // rmdir() refuses a folder that holds entries isEmpty() does not count, such as hidden
        // files, and the climb ends there.
        if (!QDir(folder).isEmpty() || !QDir().rmdir(folder))
            return;
        folder = QFileInfo(folder).absolutePath();
    }
}

} // namespace

struct LocalObjectStorage::Upload {
    std::shared_ptr<QSet<QString>> inFlight;
    QString root;
    QString path;
    QByteArray data;    // putData
    QString sourceName; // putFile
    std::unique_ptr<QFile> source;
    std::unique_ptr<QSaveFile> target;
    qint64 total = 0;
    qint64 written = 0;
    UploadCancellation cancellation;
};

std::unique_ptr<LocalObjectStorage> LocalObjectStorage::open(LocalStorageOptions options)
{
    if (options.dataFolder.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("No data folder was given for the local storage."));
    const QString folder = QDir(options.dataFolder).absoluteFilePath(folderName());
    if (!QDir().mkpath(folder))
        throw CloudError::unavailable(QStringLiteral("Cannot create the storage folder \"%1\".").arg(folder));
    // Canonical from the start, since resolve() compares canonical folders with it, and a data
    // folder reached through a link would otherwise not match.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        throw CloudError::unavailable(
            QStringLiteral("Cannot resolve the storage folder \"%1\".").arg(folder));
    // At least one byte a step: with zero, an upload would not advance and its loop would not end.
    return std::unique_ptr<LocalObjectStorage>(
        new LocalObjectStorage(root, std::max<qint64>(1, options.chunkSize)));
}

LocalObjectStorage::LocalObjectStorage(QString root, qint64 chunkSize)
    : m_root(std::move(root)), m_chunkSize(chunkSize), m_worker(std::make_shared<SerialWorker>())
{
}

LocalObjectStorage::~LocalObjectStorage() = default;

// GCC 12 destroys temporaries of a co_await expression twice when they have destructors, so the
// worker's futures are made in statements of their own.

QCoro::Task<> LocalObjectStorage::putData(QString path, QByteArray data, QString, ProgressHandler onProgress)
{
    auto job = std::make_shared<Upload>();
    job->data = std::move(data);
    co_await upload(std::move(path), std::move(job), std::move(onProgress));
}

QCoro::Task<> LocalObjectStorage::putFile(QString path, QString localFileName, QString,
                                          ProgressHandler onProgress)
{
    auto job = std::make_shared<Upload>();
    job->sourceName = std::move(localFileName);
    co_await upload(std::move(path), std::move(job), std::move(onProgress));
}

QCoro::Task<> LocalObjectStorage::putFileCancellable(QString path, QString localFileName, QString,
                                                     ProgressHandler onProgress,
                                                     UploadCancellation cancellation)
{
    auto job = std::make_shared<Upload>();
    job->sourceName = std::move(localFileName);
    job->cancellation = std::move(cancellation);
    co_await upload(std::move(path), std::move(job), std::move(onProgress));
}

QCoro::Task<> LocalObjectStorage::upload(QString path, std::shared_ptr<Upload> job,
                                         ProgressHandler onProgress)
{
    // Taken out of the object before the first wait; nothing after that wait reads a member, so
    // destroying the storage does not break the upload.
    const std::shared_ptr<SerialWorker> worker = m_worker;
    const qint64 chunkSize = m_chunkSize;
    job->inFlight = m_inFlight;
    job->root = m_root;
    job->path = std::move(path);

    auto opened = worker->run([job] {
        const QString file = resolve(job->root, job->path, Parents::Create);
        if (QFileInfo(file).isDir())
            throw CloudError::failedPrecondition(
                QStringLiteral("A folder is in the way of \"%1\".").arg(job->path));
        if (job->sourceName.isNull()) {
            job->total = job->data.size();
        } else {
            job->source = std::make_unique<QFile>(job->sourceName);
            if (!job->source->open(QIODevice::ReadOnly))
                throw CloudError::notFound(
                    QStringLiteral("Cannot read the file to upload: %1").arg(job->source->errorString()));
            // The size is fixed here: bytes added to the file later are not uploaded, and a file
            // that shrinks fails the chunk check.
            job->total = job->source->size();
        }
        // QSaveFile replaces the target only at commit(), so an earlier object stays whole until
        // then, also when the upload fails.
        job->target = std::make_unique<QSaveFile>(file);
        if (!job->target->open(QIODevice::WriteOnly))
            throw CloudError::unavailable(
                QStringLiteral("Cannot write the object: %1").arg(job->target->errorString()));
        // Entered last, after the steps of this job that throw, so a failed start leaves no entry.
        job->inFlight->insert(file);
    });
    co_await SerialWorker::deliver(std::move(opened));

    // Runs at least once, because an empty object also needs its commit. With 10 bytes and chunks
    // of 4, the steps end at 4, 8 and 10, and the third commits. Other jobs can run between steps.
    do {
        auto step = worker->run([job, chunkSize] {
            struct Done {
                Upload &upload;
                bool finished = false;
                ~Done()
                {
                    // Removes the entry on success and on an exception from this step. After a
                    // cancellation, target is already null and the entry gone.
                    if (upload.target && (finished || std::uncaught_exceptions() > 0))
                        upload.inFlight->remove(upload.target->fileName());
                }
            } done{*job};
            if (job->cancellation.isCancelled()) {
                // Closed here, so that the caller may delete the file as soon as it hears of it.
                job->inFlight->remove(job->target->fileName());
                job->target->cancelWriting();
                job->target.reset();
                job->source.reset();
                throw CloudError(ErrorCode::Cancelled, QStringLiteral("The upload was cancelled."));
            }
            const qint64 wanted = std::min(chunkSize, job->total - job->written);
            const QByteArray chunk =
                job->source ? job->source->read(wanted) : job->data.mid(job->written, wanted);
            if (chunk.size() != wanted)
                throw CloudError::unavailable(
                    QStringLiteral("The file to upload changed while it was read."));
            if (job->target->write(chunk) != chunk.size())
                throw CloudError::unavailable(
                    QStringLiteral("Cannot write the object: %1").arg(job->target->errorString()));
            job->written += chunk.size();
            done.finished = job->written == job->total;
            if (done.finished && !job->target->commit())
                throw CloudError::unavailable(
                    QStringLiteral("Cannot write the object: %1").arg(job->target->errorString()));
        });
        co_await SerialWorker::deliver(std::move(step));
        // No job of this upload runs between steps, so the counters can be read on this side. The
        // last call comes after the commit; an empty object reports 0 of 0.
        if (onProgress)
            onProgress(TransferProgress{job->written, job->total});
    } while (job->written < job->total);
}

QCoro::Task<QString> LocalObjectStorage::downloadUrl(QString path)
{
    // Fully encoded, so that names with spaces or "#" get through the strict parsing in
    // removeByUrl().
    auto future = m_worker->run([root = m_root, path] {
        return QUrl::fromLocalFile(existingObject(root, path)).toString(QUrl::FullyEncoded);
    });
    co_return co_await SerialWorker::deliver(std::move(future));
}

QCoro::Task<QByteArray> LocalObjectStorage::getData(QString path)
{
    auto future = m_worker->run([root = m_root, path] {
        QFile file(existingObject(root, path));
        if (!file.open(QIODevice::ReadOnly))
            throw CloudError::unavailable(
                QStringLiteral("Cannot read the object: %1").arg(file.errorString()));
        return file.readAll();
    });
    co_return co_await SerialWorker::deliver(std::move(future));
}

QCoro::Task<> LocalObjectStorage::remove(QString path)
{
    // Deleting and pruning share one job, so no other job of this storage sees the state in
    // between.
    auto future = m_worker->run([root = m_root, path] {
        const QString file = existingObject(root, path);
        if (!QFile::remove(file))
            throw CloudError::unavailable(QStringLiteral("Cannot remove the object \"%1\".").arg(path));
        pruneEmptyFolders(root, QFileInfo(file).absolutePath());
    });
    co_await SerialWorker::deliver(std::move(future));
}

QCoro::Task<> LocalObjectStorage::removeByUrl(QString downloadUrl)
{
    // Only URLs as downloadUrl makes them: file URLs of a clean path inside the storage folder.
    const QUrl url(downloadUrl, QUrl::StrictMode);
    const QString local = url.isValid() && url.isLocalFile() && !url.hasQuery() && !url.hasFragment() &&
                                  (url.host().isEmpty() || url.host() == QStringLiteral("localhost"))
                              ? url.toLocalFile()
                              : QString();
    const QString prefix = m_root + QLatin1Char('/');
    // cleanPath() must change nothing, which rules out ".." and doubled slashes that would make
    // the prefix test meaningless.
    if (local.isEmpty() || QDir::cleanPath(local) != local || !local.startsWith(prefix))
        throw CloudError::invalidArgument(QStringLiteral("The URL is not one of this storage's objects."));
    // Under the root /r, /r/a/b.pdf becomes a/b.pdf, and remove() then checks it like any other
    // path.
    co_await remove(local.mid(prefix.size()));
}

QCoro::Task<QStringList> LocalObjectStorage::list(QString prefix)
{
    auto future = m_worker->run([root = m_root, inFlight = m_inFlight, prefix] {
        // The walk starts at the prefix's folder part, which obeys the path rules like any path.
        const qsizetype slash = prefix.lastIndexOf(QLatin1Char('/'));
        // A prefix need not end at a folder: "a/b" starts the walk in a and matches both a/b1.txt
        // and a/b/c.txt.
        const QString folderPart = slash < 0 ? QString() : prefix.left(slash);
        // The added "x" takes the place of an object's name, so that a prefix ending in a slash,
        // such as "a/", is checked as "a/x".
        if (!prefix.isEmpty())
            ObjectPath::segments(slash < 0 ? prefix : folderPart + QStringLiteral("/x"));
        QString start = root;
        if (!folderPart.isEmpty()) {
            start = resolve(root, folderPart, Parents::Leave);
            const QFileInfo info(start);
            if (!info.isDir() || info.isSymLink())
                return QStringList();
        }
        QStringList paths;
        const auto isUnfinished = [&inFlight](const QString &file) {
            // Where the file system has no unnamed temporary files (O_TMPFILE), QSaveFile writes
            // next to the target, into "<target>.XXXXXX".
            const qsizetype dot = file.size() - 7;
            return dot > 0 && file.at(dot) == QLatin1Char('.') && inFlight->contains(file.left(dot));
        };
        QDirIterator it(start, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = file.mid(root.size() + 1);
            if (relative.startsWith(prefix) && !isUnfinished(file))
                paths.append(relative);
        }
        paths.sort();
        return paths;
    });
    co_return co_await SerialWorker::deliver(std::move(future));
}

} // namespace orvella::cloud::local
