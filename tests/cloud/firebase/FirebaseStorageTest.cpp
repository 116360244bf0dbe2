#include "cloud/firebase/FirebaseStorage.h"

#include "LoopbackServer.h"
#include "cloud/CloudError.h"
#include "support/Await.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryFile>
#include <QUrlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using namespace orvella::cloud::firebase;
using orvella::test::HttpReply;
using orvella::test::HttpRequest;
using orvella::test::LoopbackServer;

namespace {

class FixedToken final : public IdTokenSource {
public:
    QCoro::Task<QString> idToken() override { co_return u"tok-1"_s; }
};

HttpReply error(int status, const QByteArray &message)
{
    return {status,
            R"({"error":{"code":)" + QByteArray::number(status) + R"(,"message":")" + message + R"("}})"};
}

// Answers as Cloud Storage for Firebase's REST API (v0) does for one bucket, keeping objects in memory.
class FakeStorageService {
public:
    struct Object {
        QByteArray data;
        QString contentType;
        QString token;
    };
    struct Session {
        QString name;
        QString contentType;
        qint64 length = 0;
        QByteArray data;
    };

    QMap<QString, Object> objects;
    QHash<QString, Session> sessions;
    QStringList commands; // of the resumable sessions, with their offsets
    int pageSize = 2;     // small, so that listing has to follow pages

    HttpReply handle(const HttpRequest &request)
    {
        if (request.header("authorization") != "Firebase tok-1")
            return error(403, "Permission denied. Could not perform this operation");
        const QByteArray path = request.url.path(QUrl::FullyEncoded).toLatin1();
        const QUrlQuery query(request.url);
        if (path.startsWith("/upload/"))
            return chunk(path, request);
        const QByteArray bucketPath = "/v0/b/my-bucket/o";
        if (!path.startsWith(bucketPath))
            return error(404, "Not Found.");
        if (path == bucketPath && request.method == "POST")
            return upload(request, query.queryItemValue(u"name"_s, QUrl::FullyDecoded));
        if (path == bucketPath && request.method == "GET")
            return list(query);
        const QString name = QUrl::fromPercentEncoding(path.mid(bucketPath.size() + 1));
        const auto it = objects.find(name);
        if (it == objects.end())
            return error(404, "Not Found.");
        if (request.method == "DELETE") {
            objects.erase(it);
            return {204, {}};
        }
        if (query.queryItemValue(u"alt"_s) == u"media"_s)
            return {200, it->data, {{"Content-Type", it->contentType.toUtf8()}}};
        return {200, metadata(name)};
    }

private:
    QByteArray metadata(const QString &name) const
    {
        const Object &object = objects[name];
        return QJsonDocument(QJsonObject{{u"name"_s, name},
                                         {u"bucket"_s, u"my-bucket"_s},
                                         {u"contentType"_s, object.contentType},
                                         {u"size"_s, QString::number(object.data.size())},
                                         {u"downloadTokens"_s, object.token}})
            .toJson(QJsonDocument::Compact);
    }

    QString store(const QString &name, QByteArray data, const QString &contentType)
    {
        objects[name] = {std::move(data), contentType, QUuid::createUuid().toString(QUuid::WithoutBraces)};
        return name;
    }

    HttpReply upload(const HttpRequest &request, const QString &name)
    {
        const QByteArray protocol = request.header("x-goog-upload-protocol");
        if (protocol == "multipart") {
            const QByteArray type = request.header("content-type");
            const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
            const qsizetype first = request.body.indexOf("\r\n\r\n") + 4;
            const qsizetype firstEnd = request.body.indexOf(QByteArray("\r\n" + boundary), first);
            const QJsonObject meta =
                QJsonDocument::fromJson(request.body.mid(first, firstEnd - first)).object();
            const qsizetype second = request.body.indexOf("\r\n\r\n", firstEnd) + 4;
            const qsizetype secondEnd = request.body.lastIndexOf(QByteArray("\r\n" + boundary + "--"));
            if (meta.value(u"name"_s).toString() != name || secondEnd < second)
                return error(400, "Invalid multipart request.");
            store(name, request.body.mid(second, secondEnd - second),
                  meta.value(u"contentType"_s).toString());
            return {200, metadata(name)};
        }
        if (protocol == "resumable" && request.header("x-goog-upload-command") == "start") {
            const QString id = QString::number(sessions.size() + 1);
            sessions[id] = {name,
                            QString::fromUtf8(request.header("x-goog-upload-header-content-type")),
                            request.header("x-goog-upload-header-content-length").toLongLong(),
                            {}};
            return {200,
                    {},
                    {{"X-Goog-Upload-Status", "active"},
                     {"X-Goog-Upload-URL", "http://" + request.header("host") + "/upload/" + id.toUtf8()}}};
        }
        return error(400, "Invalid request.");
    }

    HttpReply chunk(const QByteArray &path, const HttpRequest &request)
    {
        const QString id = QString::fromLatin1(path.mid(8));
        if (!sessions.contains(id))
            return error(404, "Not Found.");
        Session &session = sessions[id];
        const QByteArray command = request.header("x-goog-upload-command");
        commands << QString::fromLatin1(command + " @" + request.header("x-goog-upload-offset"));
        if (command == "cancel") {
            sessions.remove(id);
            return {200, {}, {{"X-Goog-Upload-Status", "cancelled"}}};
        }
        if (request.header("x-goog-upload-offset").toLongLong() != session.data.size())
            return error(400, "Invalid offset.");
        session.data += request.body;
        if (command == "upload")
            return {200, {}, {{"X-Goog-Upload-Status", "active"}}};
        if (command != "upload, finalize" || session.data.size() != session.length)
            return error(400, "Invalid request.");
        const QString name = store(session.name, session.data, session.contentType);
        sessions.remove(id);
        return {200, metadata(name), {{"X-Goog-Upload-Status", "final"}}};
    }

    // One level under the prefix, as with delimiter "/": objects, and the folders below it.
    HttpReply list(const QUrlQuery &query)
    {
        const QString prefix = query.queryItemValue(u"prefix"_s, QUrl::FullyDecoded);
        if (query.queryItemValue(u"delimiter"_s, QUrl::FullyDecoded) != u"/"_s)
            return error(400, "Only delimited listing is served here.");
        QStringList entries; // "i:name" or "p:prefix/", in order
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            if (!it.key().startsWith(prefix))
                continue;
            const qsizetype slash = it.key().indexOf(u'/', prefix.size());
            const QString entry = slash < 0 ? u"i:"_s + it.key() : u"p:"_s + it.key().left(slash + 1);
            if (!entries.contains(entry))
                entries << entry;
        }
        const int start = query.queryItemValue(u"pageToken"_s).toInt();
        QJsonArray items;
        QJsonArray prefixes;
        for (int i = start; i < std::min<int>(start + pageSize, int(entries.size())); ++i) {
            if (entries[i].startsWith(u"i:"_s))
                items.append(QJsonObject{{u"name"_s, entries[i].mid(2)}, {u"bucket"_s, u"my-bucket"_s}});
            else
                prefixes.append(entries[i].mid(2));
        }
        QJsonObject page{{u"items"_s, items}, {u"prefixes"_s, prefixes}};
        if (start + pageSize < entries.size())
            page.insert(u"nextPageToken"_s, QString::number(start + pageSize));
        return {200, QJsonDocument(page).toJson(QJsonDocument::Compact)};
    }
};

struct StorageFixture {
    FakeStorageService service;
    LoopbackServer server{[this](const HttpRequest &request) { return service.handle(request); }};
    FixedToken token;
    std::unique_ptr<FirebaseStorage> storage;

    explicit StorageFixture(qint64 chunkSize = 256 * 1024)
    {
        FirebaseStorageOptions options;
        options.baseUrl = server.baseUrl();
        options.bucket = u"my-bucket"_s;
        options.idTokens = &token;
        options.chunkSize = chunkSize;
        options.requestTimeout = std::chrono::milliseconds(10'000);
        storage = std::make_unique<FirebaseStorage>(std::move(options));
    }
};

template <typename T> CloudError failure(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const CloudError &error) {
        return error;
    }
    return {u"none"_s, u"it did not fail"_s};
}

QByteArray pattern(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}

} // namespace

TEST(FirebaseStorage, SmallObjectRoundTripsWithItsTokenAddress)
{
    StorageFixture f;
    QList<TransferProgress> progress;
    const QString path = u"school_uploads/ABC/ph oto#1.jpg"_s;
    await(f.storage->putData(path, "jpeg bytes", u"image/jpeg"_s,
                             [&](const TransferProgress &p) { progress << p; }));
    ASSERT_TRUE(f.service.objects.contains(path));
    EXPECT_EQ(f.service.objects[path].data, QByteArray("jpeg bytes"));
    EXPECT_EQ(f.service.objects[path].contentType, u"image/jpeg"_s);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().bytesTransferred, 10);
    EXPECT_EQ(progress.last().totalBytes, 10);

    const QString url = await(f.storage->downloadUrl(path));
    EXPECT_EQ(url, f.server.baseUrl() +
                       u"/v0/b/my-bucket/o/school_uploads%2FABC%2Fph%20oto%231.jpg?alt=media&token="_s +
                       f.service.objects[path].token);
    EXPECT_EQ(await(f.storage->getData(path)), QByteArray("jpeg bytes"));
    EXPECT_EQ(f.storage->pathOfUrl(url), path);

    await(f.storage->removeByUrl(url));
    EXPECT_TRUE(f.service.objects.isEmpty());
}

TEST(FirebaseStorage, LargeFileGoesInChunksThroughAResumableSession)
{
    StorageFixture f(256 * 1024);
    const QByteArray data = pattern(700 * 1024);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(data);
    file.close();

    QList<TransferProgress> progress;
    await(f.storage->putFile(u"videos/a.mp4"_s, file.fileName(), u"video/mp4"_s,
                             [&](const TransferProgress &p) { progress << p; }));
    EXPECT_EQ(f.service.commands,
              QStringList({u"upload @0"_s, u"upload @262144"_s, u"upload, finalize @524288"_s}));
    ASSERT_TRUE(f.service.objects.contains(u"videos/a.mp4"_s));
    EXPECT_EQ(f.service.objects[u"videos/a.mp4"_s].data, data);
    EXPECT_EQ(f.service.objects[u"videos/a.mp4"_s].contentType, u"video/mp4"_s);
    ASSERT_FALSE(progress.isEmpty());
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].bytesTransferred, progress[i].bytesTransferred);
    EXPECT_EQ(progress.last().bytesTransferred, data.size());
    EXPECT_EQ(progress.last().totalBytes, data.size());
}

TEST(FirebaseStorage, CancelledUploadStopsBetweenChunksAndLeavesNoObject)
{
    StorageFixture f(256 * 1024);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(pattern(900 * 1024));
    file.close();

    UploadCancellation cancellation;
    const CloudError error = failure(f.storage->putFileCancellable(
        u"videos/b.mp4"_s, file.fileName(), u"video/mp4"_s,
        [&](const TransferProgress &p) {
            if (p.bytesTransferred >= 256 * 1024)
                cancellation.cancel();
        },
        cancellation));
    EXPECT_EQ(error.code(), ErrorCode::Cancelled);
    EXPECT_TRUE(f.service.objects.isEmpty());
    ASSERT_FALSE(f.service.commands.isEmpty());
    EXPECT_TRUE(f.service.commands.last().startsWith(u"cancel"_s))
        << f.service.commands.join(u", "_s).toStdString();
    EXPECT_FALSE(f.service.commands.join(u","_s).contains(u"finalize"_s));
}

TEST(FirebaseStorage, ListsEveryObjectUnderThePrefixAcrossFoldersAndPages)
{
    StorageFixture f;
    for (const QString &name : {u"s/A/1.jpg"_s, u"s/A/2.jpg"_s, u"s/A/deep/3.jpg"_s, u"s/A/deep/er/4.jpg"_s,
                                u"s/AB/5.jpg"_s, u"s/B/6.jpg"_s, u"t/7.jpg"_s})
        f.service.objects[name] = {"x", u"image/jpeg"_s, u"t"_s};
    EXPECT_EQ(await(f.storage->list(u"s/A/"_s)),
              QStringList({u"s/A/1.jpg"_s, u"s/A/2.jpg"_s, u"s/A/deep/3.jpg"_s, u"s/A/deep/er/4.jpg"_s}));
    EXPECT_EQ(await(f.storage->list(u"s/A"_s)).size(), 5); // a prefix, not a folder: s/AB too
    EXPECT_TRUE(await(f.storage->list(u"none/"_s)).isEmpty());
}

TEST(FirebaseStorage, ServiceErrorsAndBadAddressesBecomeCloudErrors)
{
    StorageFixture f;
    EXPECT_EQ(failure(f.storage->getData(u"missing.jpg"_s)).code(), ErrorCode::NotFound);
    EXPECT_EQ(failure(f.storage->downloadUrl(u"missing.jpg"_s)).code(), ErrorCode::NotFound);
    EXPECT_EQ(failure(f.storage->remove(u"missing.jpg"_s)).code(), ErrorCode::NotFound);

    // Refused before any request: paths that could leave the bucket, foreign addresses.
    const qsizetype before = f.server.requests().size();
    for (const QString &path : {u""_s, u"a/../b"_s, u"/abs"_s, u"a//b"_s, u"./a"_s, u"a\nb"_s})
        EXPECT_EQ(failure(f.storage->putData(path, "x", {}, {})).code(), ErrorCode::InvalidArgument)
            << path.toStdString();
    for (const QString &url : QStringList{u"https://elsewhere.example/v0/b/my-bucket/o/a.jpg?alt=media"_s,
                                          f.server.baseUrl() + u"/v0/b/other-bucket/o/a.jpg?alt=media"_s,
                                          f.server.baseUrl() + u"/v0/b/my-bucket/o/..%2Fa.jpg"_s,
                                          u"gs://other-bucket/a.jpg"_s, u"not a url"_s})
        EXPECT_EQ(failure(f.storage->removeByUrl(url)).code(), ErrorCode::InvalidArgument)
            << url.toStdString();
    EXPECT_EQ(f.server.requests().size(), before);

    // Without the account's token the rules refuse; a reply that is not the service's is unavailable.
    FirebaseStorageOptions anonymous;
    anonymous.baseUrl = f.server.baseUrl();
    anonymous.bucket = u"my-bucket"_s;
    const CloudError refused = failure(FirebaseStorage(anonymous).getData(u"a.jpg"_s));
    EXPECT_EQ(refused.code(), ErrorCode::PermissionDenied);
    EXPECT_TRUE(refused.message().contains(u"Permission denied"_s)) << refused.message().toStdString();

    LoopbackServer broken([](const HttpRequest &) { return HttpReply{502, "<html>Bad Gateway</html>", {}}; });
    anonymous.baseUrl = broken.baseUrl();
    EXPECT_EQ(failure(FirebaseStorage(anonymous).remove(u"a.jpg"_s)).code(), ErrorCode::Unavailable);
}
