#include "cloud/firebase/FirebaseStorage.h"

#include "LoopbackServer.h"
#include "StorageStandIn.h"
#include "cloud/CloudError.h"
#include "support/Await.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using namespace orvella::cloud::firebase;
using orvella::test::HttpReply;
using orvella::test::HttpRequest;
using orvella::test::LoopbackServer;
using orvella::test::StorageStandIn;

namespace {

class FixedToken final : public IdTokenSource {
public:
    QCoro::Task<QString> idToken() override { co_return u"tok-1"_s; }
};

// The client keeps a pointer to the token source and talks to the server, so it is declared last
// and destroyed first. The handler and that pointer both refer to members, so the fixture must not
// be copied or moved.
struct StorageFixture {
    StorageStandIn service{u"my-bucket"_s, [](const QByteArray &token) { return token == "tok-1"; }};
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

// Awaits a task that should fail and returns its error as a value. If the task succeeds, the code
// is "none", which matches no expected code, so the comparison fails. Other exception types pass
// through and fail the test.
template <typename T> CloudError failure(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const CloudError &error) {
        return error;
    }
    return {u"none"_s, u"it did not fail"_s};
}

// Test data in which equal positions of different chunks differ. The i * 7 part repeats every 256
// bytes, and i / 251 shifts it: the 256 KiB chunks start with the bytes 0, 20 and 40. A swapped or
// repeated chunk therefore shows up in the comparison.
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
    // The space and the # would break an address if left unescaped, so this name tests the
    // encoding.
    const QString path = u"school_uploads/ABC/ph oto#1.jpg"_s;
    await(f.storage->putData(path, "jpeg bytes", u"image/jpeg"_s,
                             [&](const TransferProgress &p) { progress << p; }));
    // Must stop the test on failure, because the subscripts below would add an empty object under
    // a missing name.
    ASSERT_TRUE(f.service.objects.contains(path));
    EXPECT_EQ(f.service.objects[path].data, QByteArray("jpeg bytes"));
    EXPECT_EQ(f.service.objects[path].contentType, u"image/jpeg"_s);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().bytesTransferred, 10);
    EXPECT_EQ(progress.last().totalBytes, 10);

    const QString url = await(f.storage->downloadUrl(path));
    // The object name is a single path segment, so its slashes are escaped too: / becomes %2F, the
    // space %20 and # becomes %23.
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
    // 700 KiB is 716800 bytes: two chunks of 262144 and a last one of 192512.
    const QByteArray data = pattern(700 * 1024);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(data);
    // Closing flushes the data before the client opens the file by name. The file itself stays
    // until the QTemporaryFile is destroyed.
    file.close();

    QList<TransferProgress> progress;
    await(f.storage->putFile(u"videos/a.mp4"_s, file.fileName(), u"video/mp4"_s,
                             [&](const TransferProgress &p) { progress << p; }));
    // The offsets are the bytes already sent, and finalize goes with the last chunk instead of
    // needing a command of its own.
    EXPECT_EQ(f.service.commands,
              QStringList({u"upload @0"_s, u"upload @262144"_s, u"upload, finalize @524288"_s}));
    ASSERT_TRUE(f.service.objects.contains(u"videos/a.mp4"_s));
    EXPECT_EQ(f.service.objects[u"videos/a.mp4"_s].data, data);
    EXPECT_EQ(f.service.objects[u"videos/a.mp4"_s].contentType, u"video/mp4"_s);
    ASSERT_FALSE(progress.isEmpty());
    // Progress may repeat a value but must not go back.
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
    // 900 KiB would take four chunks, so cancelling after the first leaves plenty unsent.
    file.write(pattern(900 * 1024));
    file.close();

    UploadCancellation cancellation;
    const CloudError error = failure(f.storage->putFileCancellable(
        u"videos/b.mp4"_s, file.fileName(), u"video/mp4"_s,
        [&](const TransferProgress &p) {
            // Cancels from within the progress callback, as soon as one full chunk is reported as
            // sent.
            if (p.bytesTransferred >= 256 * 1024)
                cancellation.cancel();
        },
        cancellation));
    EXPECT_EQ(error.code(), ErrorCode::Cancelled);
    EXPECT_TRUE(f.service.objects.isEmpty());
    ASSERT_FALSE(f.service.commands.isEmpty());
    // The client has to end the open session with a cancel command, not just stop sending.
    EXPECT_TRUE(f.service.commands.last().startsWith(u"cancel"_s))
        << f.service.commands.join(u", "_s).toStdString();
    EXPECT_FALSE(f.service.commands.join(u","_s).contains(u"finalize"_s));
}

TEST(FirebaseStorage, ListsEveryObjectUnderThePrefixAcrossFoldersAndPages)
{
    StorageFixture f;
    // Names at several depths, plus s/AB, which shares the letters of s/A but lies in another
    // folder.
    for (const QString &name : {u"s/A/1.jpg"_s, u"s/A/2.jpg"_s, u"s/A/deep/3.jpg"_s, u"s/A/deep/er/4.jpg"_s,
                                u"s/AB/5.jpg"_s, u"s/B/6.jpg"_s, u"t/7.jpg"_s})
        f.service.objects[name] = {"x", u"image/jpeg"_s, u"t"_s, {}};
    EXPECT_EQ(await(f.storage->list(u"s/A/"_s)),
              QStringList({u"s/A/1.jpg"_s, u"s/A/2.jpg"_s, u"s/A/deep/3.jpg"_s, u"s/A/deep/er/4.jpg"_s}));
    EXPECT_EQ(await(f.storage->list(u"s/A"_s)).size(), 5); // a prefix, not a folder: s/AB too
    // A prefix without objects gives an empty list and not NotFound.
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
    // In turn: an empty name, a parent step, a leading slash, an empty segment, a "." segment and
    // a control character.
    for (const QString &path : {u""_s, u"a/../b"_s, u"/abs"_s, u"a//b"_s, u"./a"_s, u"a\nb"_s})
        EXPECT_EQ(failure(f.storage->putData(path, "x", {}, {})).code(), ErrorCode::InvalidArgument)
            << path.toStdString();
    // In turn: another host, another bucket, a name that decodes to ../a.jpg, a gs address of
    // another bucket, and text that is no address at all.
    for (const QString &url : QStringList{u"https://elsewhere.example/v0/b/my-bucket/o/a.jpg?alt=media"_s,
                                          f.server.baseUrl() + u"/v0/b/other-bucket/o/a.jpg?alt=media"_s,
                                          f.server.baseUrl() + u"/v0/b/my-bucket/o/..%2Fa.jpg"_s,
                                          u"gs://other-bucket/a.jpg"_s, u"not a url"_s})
        EXPECT_EQ(failure(f.storage->removeByUrl(url)).code(), ErrorCode::InvalidArgument)
            << url.toStdString();
    // An unchanged count shows that the client refused all of these itself.
    EXPECT_EQ(f.server.requests().size(), before);

    // Without the account's token the rules refuse; a reply that is not the service's is unavailable.
    FirebaseStorageOptions anonymous;
    // No token source is set, so requests go out without an account.
    anonymous.baseUrl = f.server.baseUrl();
    anonymous.bucket = u"my-bucket"_s;
    // The object a.jpg does not exist either, so the answer also shows that permission is decided
    // before existence.
    const CloudError refused = failure(FirebaseStorage(anonymous).getData(u"a.jpg"_s));
    EXPECT_EQ(refused.code(), ErrorCode::PermissionDenied);
    EXPECT_TRUE(refused.message().contains(u"Permission denied"_s)) << refused.message().toStdString();

    LoopbackServer broken([](const HttpRequest &) { return HttpReply{502, "<html>Bad Gateway</html>", {}}; });
    anonymous.baseUrl = broken.baseUrl();
    // An HTML page has no service error to read, so the 502 itself has to lead to Unavailable.
    EXPECT_EQ(failure(FirebaseStorage(anonymous).remove(u"a.jpg"_s)).code(), ErrorCode::Unavailable);
}
