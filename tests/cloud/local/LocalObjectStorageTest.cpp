/*
 * Checks object storage that keeps each object as a file below a storage folder, looking at
 * results and at the folder itself. The fixture opens the storage on first use, with a chunk size
 * that tests shrink when they need many progress reports or time to act during an upload. Tests
 * write through putData() or putFile(), read back through the storage or straight from disk, and
 * compare folder listings to catch leftovers. Uploads run as tasks, so several tests start one and
 * do other work before awaiting it.
 */
#include "cloud/local/LocalObjectStorage.h"

#include "LocalServicesFixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QUrl>

using namespace orvella::cloud;
using namespace orvella::cloud::local;
using namespace orvella::cloud::local::test;

namespace {

// Adds a lazily opened storage to the shared fixture. Tests that look at the disk go through
// storageFolder(), where an object's path is also its path relative to that folder.
class LocalObjectStorageTest : public LocalServicesTest {
protected:
    // The chunk size counts only in the call that opens the storage: after storage(1024), a plain
    // storage() returns the same object, still with 1024. Resetting m_storage makes the next call
    // open a new one.
    LocalObjectStorage &storage(qint64 chunkSize = 256 * 1024)
    {
        if (!m_storage)
            m_storage = LocalObjectStorage::open({dataFolder(), chunkSize});
        return *m_storage;
    }
    QString storageFolder() const { return dataFolder() + QStringLiteral("/storage"); }

    // Every file and link below a folder, with the contents of the files.
    static QMap<QString, QByteArray> snapshot(const QString &folder)
    {
        // Keyed by path, so two snapshots compare equal whatever order the folder was walked in.
        QMap<QString, QByteArray> entries;
        // Hidden and System are needed to see dot files and broken links as well. The walk does
        // not follow links to folders, so a link shows up as one entry.
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // A link is recorded as such and not read through, so replacing it with a real file
            // changes the snapshot even if the contents are the same.
            entries.insert(path, it.fileInfo().isSymLink() ? QByteArray("link") : readAll(path));
        }
        return entries;
    }

    std::unique_ptr<LocalObjectStorage> m_storage;
};

// Test data in which a lost or swapped chunk shows. The values repeat every 251 bytes, which does
// not divide the power-of-two chunk sizes, so neighbouring chunks start differently: byte 0 is 0,
// byte 65,536 is 175.
QByteArray pattern(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char(i * 7 % 251);
    return data;
}

} // namespace

// Tries every path in the table with upload, download, URL and removal. A snapshot of the whole
// test folder before and after shows that the refusals touched nothing.
TEST_F(LocalObjectStorageTest, RefusesPathsThatCouldLeaveTheStorageFolder)
{
    ObjectStorage &s = storage();
    ASSERT_TRUE(QDir().mkpath(outsideFolder()));
    {
        QFile victim(outsideFolder() + QStringLiteral("/victim.txt"));
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("keep me");
    }
    // Needs the storage folder to exist already, which is why storage() is called first. The two
    // links make paths that look harmless but lead out of the folder.
    ASSERT_TRUE(QFile::link(outsideFolder(), storageFolder() + QStringLiteral("/escape")));
    ASSERT_TRUE(QFile::link(outsideFolder() + QStringLiteral("/victim.txt"),
                            storageFolder() + QStringLiteral("/victim")));
    // Taken once the links and the outside file are in place, so any later difference comes from
    // the storage calls.
    const auto before = snapshot(m_dir.path());

    // Besides climbing and links, the table covers names with no single clear meaning on disk. A
    // NUL would end the name early in C file calls, leaving "a.txt"; a lone surrogate has no UTF-8
    // form; "a//b.txt" and "a/./b.txt" would be second names for "a/b.txt".
    const QList<std::pair<const char *, QString>> paths = {
        {"empty", QString()},
        {"absolute", QStringLiteral("/tmp/x.txt")},
        {"parent", QStringLiteral("../outside/x.txt")},
        {"parent after a folder", QStringLiteral("school_uploads/../../outside/x.txt")},
        {"just ..", QStringLiteral("..")},
        {"just .", QStringLiteral(".")},
        {"dot segment", QStringLiteral("a/./b.txt")},
        {"empty segment", QStringLiteral("a//b.txt")},
        {"trailing slash", QStringLiteral("a/")},
        {"backslash parent", QStringLiteral("..\\outside\\x.txt")},
        {"backslash", QStringLiteral("a\\b.txt")},
        {"NUL", QStringLiteral("a.txt") + QChar(0) + QStringLiteral(".jpg")},
        {"newline", QStringLiteral("a\nb.txt")},
        {"DEL", QStringLiteral("a") + QChar(0x7F)},
        {"C1 control", QStringLiteral("a") + QChar(0x85)},
        {"lone surrogate", QStringLiteral("a") + QChar(0xD800)},
        {"through a linked folder", QStringLiteral("escape/x.txt")},
        {"onto a linked file", QStringLiteral("victim")},
        {"too long", QString(1025, QLatin1Char('a'))},
        {"segment too long", QStringLiteral("a/") + QString(256, QLatin1Char('b'))},
    };
    for (const auto &[name, path] : paths) {
        SCOPED_TRACE(name);
        int progressCalls = 0;
        // Counts reports to show that an upload is refused before its first chunk and not after
        // some data has been written.
        const ProgressHandler onProgress = [&](const TransferProgress &) { ++progressCalls; };
        EXPECT_EQ(
            awaitedCode(s.putData(path, QByteArray("payload"), QStringLiteral("text/plain"), onProgress)),
            QStringLiteral("invalid-argument"));
        // Most of these paths have no object, so "invalid-argument" instead of "not-found" shows
        // that the path is checked before anything is looked up.
        EXPECT_EQ(awaitedCode(s.getData(path)), QStringLiteral("invalid-argument"));
        EXPECT_EQ(awaitedCode(s.downloadUrl(path)), QStringLiteral("invalid-argument"));
        EXPECT_EQ(awaitedCode(s.remove(path)), QStringLiteral("invalid-argument"));
        EXPECT_EQ(progressCalls, 0);
    }
    // Listing takes a prefix, for which a trailing slash is normal, so these are refused for where
    // they lead and not for the slash.
    EXPECT_EQ(awaitedCode(s.list(QStringLiteral("../"))), QStringLiteral("invalid-argument"));
    EXPECT_EQ(awaitedCode(s.list(QStringLiteral("escape/"))), QStringLiteral("invalid-argument"));
    EXPECT_EQ(snapshot(m_dir.path()), before) << "nothing was written or removed anywhere";

    // A plain path next to them is fine, with any characters a file name may have.
    const QString fine = QStringLiteral("school_uploads/ABC/Élève ..photo (1).jpg");
    // Two dots inside a longer name are fine; only a segment that is exactly ".." climbs.
    await(s.putData(fine, QByteArray("ok"), QStringLiteral("image/jpeg"), {}));
    EXPECT_EQ(await(s.getData(fine)), QByteArray("ok"));
}

// Sends the same bytes from memory and from a file and expects the same reports from both, on the
// application's thread and only once the event loop runs.
TEST_F(LocalObjectStorageTest, UploadsReportProgressInChunksOnTheCallersThread)
{
    ObjectStorage &s = storage(64 * 1024);
    // Four full chunks and 5 bytes more, 262,149 in all, so the last chunk is a partial one.
    const QByteArray data = pattern(256 * 1024 + 5);
    const QString sourceFile = m_dir.filePath(QStringLiteral("chosen.bin"));
    {
        QFile f(sourceFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    struct Upload {
        const char *name;
        std::function<QCoro::Task<>(ProgressHandler)> put;
    };
    const QList<Upload> uploads = {
        {"data",
         [&](ProgressHandler p) { return s.putData(QStringLiteral("a/data.bin"), data, QString(), p); }},
        {"file",
         [&](ProgressHandler p) {
             return s.putFile(QStringLiteral("a/file.bin"), sourceFile, QString(), p);
         }},
    };
    for (const Upload &u : uploads) {
        SCOPED_TRACE(u.name);
        QList<TransferProgress> seen;
        bool offThread = false;
        auto task = u.put([&](const TransferProgress &p) {
            // Gathers the result in a flag that is checked after the upload, so one report on
            // another thread is enough to fail.
            offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
            seen.append(p);
        });
        EXPECT_TRUE(seen.isEmpty()) << "nothing is reported inside the call";
        await(std::move(task));
        EXPECT_FALSE(offThread);
        // One report per chunk: 65,536, 131,072, 196,608, 262,144 and 262,149 bytes.
        ASSERT_EQ(seen.size(), 5);
        qint64 previous = 0;
        for (const TransferProgress &p : seen) {
            EXPECT_EQ(p.totalBytes, data.size());
            // Strictly greater, starting from 0: no report repeats a position and none comes
            // before data has moved.
            EXPECT_GT(p.bytesTransferred, previous);
            previous = p.bytesTransferred;
        }
        EXPECT_EQ(seen.last().bytesTransferred, data.size());
    }
    EXPECT_EQ(await(s.getData(QStringLiteral("a/data.bin"))), data);
    EXPECT_EQ(await(s.getData(QStringLiteral("a/file.bin"))), data);

    // An empty object still reports its end once, and overwriting leaves no stray temporary file.
    QList<TransferProgress> seen;
    await(s.putData(QStringLiteral("a/data.bin"), QByteArray(), QString(),
                    [&](const TransferProgress &p) { seen.append(p); }));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.at(0).bytesTransferred, 0);
    EXPECT_EQ(seen.at(0).totalBytes, 0);
    EXPECT_EQ(await(s.getData(QStringLiteral("a/data.bin"))), QByteArray());
    // Hidden files are listed too, so a temporary file with a dot name would show up as a third
    // entry.
    EXPECT_EQ(QDir(storageFolder() + QStringLiteral("/a"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("data.bin"), QStringLiteral("file.bin")}));

    EXPECT_EQ(awaitedCode(s.putFile(QStringLiteral("a/missing.bin"),
                                    m_dir.filePath(QStringLiteral("nope.bin")), QString(), {})),
              QStringLiteral("not-found"));
    // The missing source is reported without leaving an empty object at the target.
    EXPECT_FALSE(QFile::exists(storageFolder() + QStringLiteral("/a/missing.bin")));
}

// A download URL must load in Qt's network classes and also work as a key for removal, while any
// URL that is not exactly one of the storage's own is refused.
TEST_F(LocalObjectStorageTest, DownloadUrlsLoadAndOnlyOwnUrlsAreRemovable)
{
    ObjectStorage &s = storage();
    // The space and the '#' need encoding in the URL; a bare '#' would start a fragment and cut
    // the file name short.
    const QString path = QStringLiteral("school_uploads/ABC/report card #1.pdf");
    await(s.putData(path, QByteArray("%PDF-1.7"), QStringLiteral("application/pdf"), {}));
    const QString url = await(s.downloadUrl(path));
    ASSERT_TRUE(url.startsWith(QStringLiteral("file:///"))) << url.toStdString();

    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply had finished before the connection was made, its signal would be gone and the
    // loop would never quit.
    if (!reply->isFinished())
        loop.exec();
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->readAll(), QByteArray("%PDF-1.7"));
    delete reply;

    ASSERT_TRUE(QDir().mkpath(outsideFolder()));
    const QString outsideFile = outsideFolder() + QStringLiteral("/victim.txt");
    {
        QFile f(outsideFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // rootFolder() is called on the concrete class. The cast is valid because storage() returns
    // that very type.
    const QString root = static_cast<LocalObjectStorage &>(s).rootFolder();
    // Apart from plainly foreign addresses, the table has near misses: a path that starts with the
    // root but climbs out of it, the root itself, the object's own URL with a query added, and the
    // root under another host's name.
    const QList<std::pair<const char *, QString>> foreign = {
        {"web URL", QStringLiteral("https://127.0.0.1/school_uploads/ABC/x.pdf")},
        {"file outside", QUrl::fromLocalFile(outsideFile).toString()},
        {"climbing out of the storage",
         QStringLiteral("file://") + root + QStringLiteral("/../outside/victim.txt")},
        {"storage folder itself", QUrl::fromLocalFile(root).toString()},
        {"with a query", url + QStringLiteral("?x=1")},
        {"remote host",
         QStringLiteral("file://example.org") + root + QStringLiteral("/school_uploads/ABC/x.pdf")},
        {"not a URL", QStringLiteral("school_uploads/ABC/report card #1.pdf")},
        {"empty", QString()},
    };
    for (const auto &[name, candidate] : foreign) {
        SCOPED_TRACE(name);
        EXPECT_EQ(awaitedCode(s.removeByUrl(candidate)), QStringLiteral("invalid-argument"));
    }
    EXPECT_TRUE(QFile::exists(outsideFile));
    // The URL with the query named this object, so its survival shows that the refused call did
    // not remove it either.
    EXPECT_EQ(await(s.getData(path)), QByteArray("%PDF-1.7"));

    await(s.removeByUrl(url));
    EXPECT_EQ(awaitedCode(s.getData(path)), QStringLiteral("not-found"));
    // The URL is still well formed after the removal, so the answer is "not-found" and not the
    // "invalid-argument" of foreign URLs.
    EXPECT_EQ(awaitedCode(s.removeByUrl(url)), QStringLiteral("not-found"));
    EXPECT_EQ(awaitedCode(s.downloadUrl(path)), QStringLiteral("not-found"));
}

// Lists by prefix and then empties one school's folder next to another whose name starts with the
// same letters.
TEST_F(LocalObjectStorageTest, ListsObjectsUnderAPrefixAndRemovesEmptiedFolders)
{
    ObjectStorage &s = storage();
    const QStringList abc = {QStringLiteral("school_uploads/ABC/logo.png"),
                             QStringLiteral("school_uploads/ABC/gallery/1.jpg"),
                             QStringLiteral("school_uploads/ABC/gallery/2.jpg")};
    for (const QString &path : abc + QStringList{QStringLiteral("school_uploads/ABCD/logo.png")})
        await(s.putData(path, path.toUtf8(), QString(), {}));

    // Listings come back sorted, so the expected order is gallery/1.jpg, gallery/2.jpg, logo.png,
    // not the order of upload.
    QStringList sorted = abc;
    sorted.sort();
    EXPECT_EQ(await(s.list(QStringLiteral("school_uploads/ABC/"))), sorted);
    // Without the slash, "ABC" also matches "ABCD/logo.png": three objects and one more. Callers
    // that mean a single folder must end the prefix with '/'.
    EXPECT_EQ(await(s.list(QStringLiteral("school_uploads/ABC"))).size(), 4); // a prefix, as in Cloud Storage
    EXPECT_EQ(await(s.list(QString())).size(), 4);
    EXPECT_TRUE(await(s.list(QStringLiteral("school_uploads/XYZ/"))).isEmpty());

    // The listing is complete before the loop starts, so removing objects does not disturb it.
    for (const QString &path : await(s.list(QStringLiteral("school_uploads/ABC/"))))
        await(s.remove(path));
    EXPECT_EQ(await(s.list(QString())), QStringList{QStringLiteral("school_uploads/ABCD/logo.png")});
    // Removing the last object in gallery and in ABC takes those folders away as well;
    // school_uploads stays because ABCD still has its logo.
    EXPECT_FALSE(QFileInfo::exists(storageFolder() + QStringLiteral("/school_uploads/ABC")));
    EXPECT_TRUE(QFileInfo(storageFolder()).isDir());
    EXPECT_EQ(awaitedCode(s.remove(abc.at(0))), QStringLiteral("not-found"));
}

// Looks at the storage in the middle of an upload, then destroys it during another one. An object
// must appear only when it is whole, and the running task must not depend on the storage object.
TEST_F(LocalObjectStorageTest, AnUploadUnderWayIsNoObjectYetAndOutlivesTheStorageObject)
{
    // Small chunks split the 64 KiB upload into 64 steps, which leaves room for other calls in
    // between.
    ObjectStorage &s = storage(1024);
    const QString path = QStringLiteral("school_uploads/ABC/video.mp4");
    auto upload = s.putData(path, pattern(64 * 1024), QString(), {});
    // Queued behind the upload's first step, so its temporary file is there while it lists.
    EXPECT_TRUE(await(s.list(QString())).isEmpty());
    EXPECT_EQ(awaitedCode(s.getData(path)), QStringLiteral("not-found"));
    await(std::move(upload));
    EXPECT_EQ(await(s.list(QString())), QStringList{path});

    // An upload outlives the storage object that started it.
    auto second =
        s.putData(QStringLiteral("school_uploads/ABC/second.bin"), pattern(8 * 1024), QString(), {});
    m_storage.reset();
    await(std::move(second));
    // Read straight from disk, because calling storage() here would open a new storage.
    EXPECT_EQ(readAll(storageFolder() + QStringLiteral("/school_uploads/ABC/second.bin")), pattern(8 * 1024));
    // Only the two finished objects are left; the temporary files of both uploads are gone.
    EXPECT_EQ(
        QDir(storageFolder() + QStringLiteral("/school_uploads/ABC")).entryList(QDir::Files | QDir::Hidden),
        (QStringList{QStringLiteral("second.bin"), QStringLiteral("video.mp4")}));
}

// Cancels from inside a progress report, which fixes the moment exactly: after the second of 64
// chunks, when 2,048 bytes are done.
TEST_F(LocalObjectStorageTest, ACancelledUploadStopsBeforeItsNextChunkAndLeavesNoObject)
{
    ObjectStorage &s = storage(1024);
    const QString sourceFile = m_dir.filePath(QStringLiteral("video.mp4"));
    {
        QFile f(sourceFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pattern(64 * 1024));
    }
    const QString path = QStringLiteral("videos/v.mp4");
    UploadCancellation cancellation;
    int reports = 0;
    auto upload = s.putFileCancellable(
        path, sourceFile, QString(),
        [&](const TransferProgress &) {
            if (++reports == 2)
                cancellation.cancel();
        },
        cancellation);
    EXPECT_EQ(awaitedCode(std::move(upload)), QStringLiteral("cancelled"));
    // No third report: the request is seen before the next chunk is handled, and the cancelled end
    // is not reported as progress.
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(awaitedCode(s.getData(path)), QStringLiteral("not-found"));
    EXPECT_TRUE(await(s.list(QString())).isEmpty());
    // Listing the folder itself also catches a temporary file, which the storage's own list()
    // leaves out.
    EXPECT_EQ(QDir(storageFolder() + QStringLiteral("/videos")).entryList(QDir::Files | QDir::Hidden),
              QStringList());
    // The source is closed by then: removing it is what the caller does next.
    EXPECT_TRUE(QFile::remove(sourceFile));

    // Not cancelled, it is a plain upload.
    {
        // The source was removed above, so it is written again, shorter this time.
        QFile f(sourceFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pattern(4 * 1024));
    }
    // Takes a new cancellation, since the earlier one has already been triggered. The path is the
    // same, so this also shows that the cancelled attempt does not block a later upload.
    await(s.putFileCancellable(path, sourceFile, QString(), {}, UploadCancellation()));
    EXPECT_EQ(await(s.getData(path)), pattern(4 * 1024));
}
