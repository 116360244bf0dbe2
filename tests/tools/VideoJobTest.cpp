/*
 * Runs the `video-job` command on a small generated clip and checks the document it prints, the
 * stored file and what stays in the temporary folder. The fixture points TMPDIR at a folder of its
 * own for the length of a test, which lets the tests compare that folder's whole content. One test
 * follows a chat video up to the `processing` status. The other sends bad arguments, which must
 * store nothing, and then a file that is no video, which must end in `error`.
 */
#include "CtlFixture.h"
#include "support/TestClip.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The tool writes its thumbnails and compressed files into the temporary folder: the test's own.
class VideoJobTest : public CtlFixture {
protected:
    // The old value is saved before it is overwritten, and the new folder is created before a
    // command can need it. The tool runs as a process of its own and takes TMPDIR from the
    // environment it inherits.
    void SetUp() override
    {
        CtlFixture::SetUp();
        m_savedTmp = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir().mkpath(temporary()));
        qputenv("TMPDIR", temporary().toUtf8());
    }
    void TearDown() override
    {
        // A variable that was not set is read as a null array, which differs from an empty one. It
        // is removed again instead of being left behind as an empty TMPDIR.
        if (m_savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTmp);
    }
    QString temporary() const { return m_root.filePath(QStringLiteral("tmp")); }

    QByteArray m_savedTmp;
};

} // namespace

TEST_F(VideoJobTest, RunsAChatVideoFromAGeneratedClipToProcessing)
{
    const QString clip = orvella::test::makeTestClip(m_root.path());
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_TRUE(QDir().mkpath(folder()));
    // The job needs an existing target document; a missing one is refused with exit code 1, as the
    // other test shows. `senderId` is there to prove that the job adds its fields without dropping
    // others.
    ok({s("docs"), s("set"), s("chat_rooms/R1/messages/M1"), s(R"({"type": "video", "senderId": "u1"})")});

    QElapsedTimer timer;
    timer.start();
    const Result result = ok({s("video-job"), s("chat_rooms/R1/messages/M1"), clip, s("--storage-path"),
                              s("chat_videos/R1/M1.mp4")});
    // Taken right after the command, so that the probing below does not count.
    const qint64 took = timer.elapsed();
    ASSERT_EQ(result.lines().size(), 1) << result.out.toStdString();
    const QJsonObject data = result.lines().first().value(s("data")).toObject();
    EXPECT_EQ(data.value(s("status")).toString(), s("processing"));
    EXPECT_EQ(data.value(s("storagePath")).toString(), s("chat_videos/R1/M1.mp4"));
    // The name comes from the source file, not from the `M1.mp4` of the storage path.
    EXPECT_EQ(data.value(s("fileName")).toString(), s("clip.mp4"));
    EXPECT_EQ(data.value(s("senderId")).toString(), s("u1")) << "the client's fields stay";
    EXPECT_EQ(data.value(s("bytesTransferred")).toInteger(), data.value(s("totalBytes")).toInteger());
    // Without this, the equality above would also hold for 0 of 0 bytes.
    EXPECT_GT(data.value(s("totalBytes")).toInteger(), 0);

    // The compressed clip is in the storage, made to the preset; its temporary file is gone.
    const QString uploaded = folder() + s("/storage/chat_videos/R1/M1.mp4");
    EXPECT_EQ(orvella::test::probeVideo(uploaded), s("h264 160 120 30/1"));
    EXPECT_EQ(QFileInfo(uploaded).size(), data.value(s("totalBytes")).toInteger());
    const QString thumbnail = data.value(s("localThumbnailPath")).toString();
    EXPECT_EQ(QFileInfo(thumbnail).absolutePath(), temporary());
    // Keeps the first three fields of the probe and drops what follows them.
    EXPECT_EQ(orvella::test::probeVideo(thumbnail).section(QLatin1Char(' '), 0, 2), s("webp 160 120"));
    // The list must be exactly this one name, so any other file left behind fails the test.
    EXPECT_EQ(QDir(temporary()).entryList(QDir::Files), QStringList{QFileInfo(thumbnail).fileName()});
    EXPECT_TRUE(QFile::exists(clip));
    std::cout << "video-job of a 1 s 160x120 clip: " << took << " ms for the whole command; "
              << result.err.section(s("The job took "), 1).trimmed().toStdString() << '\n';
}

TEST_F(VideoJobTest, RefusesBadInputAndReportsAFailedJob)
{
    const QString clip = orvella::test::makeTestClip(m_root.path());
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_TRUE(QDir().mkpath(folder()));
    ok({s("docs"), s("set"), s("class_videos/V1"), s(R"({"title": "Lesson"})")});
    const QString storage = s("--storage-path");
    // Exit code 2 stands for arguments that are refused, 1 for a well-formed command whose target
    // document does not exist. `students/s1` was not created here either, yet it expects 2,
    // because its path is no video target.
    struct Case {
        const char *name;
        QStringList arguments;
        int exitCode;
    };
    const QList<Case> cases = {
        {"not a video target", {s("students/s1"), clip, storage, s("v.mp4")}, 2},
        {"no such video", {s("class_videos/V1"), m_root.filePath(s("none.mp4")), storage, s("v.mp4")}, 2},
        {"no storage path", {s("class_videos/V1"), clip}, 2},
        {"storage path leaving the bucket", {s("class_videos/V1"), clip, storage, s("../v.mp4")}, 2},
        {"no target document", {s("class_videos/V2"), clip, storage, s("v.mp4")}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(QStringList{s("video-job")} + c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_FALSE(result.err.isEmpty());
    }
    // A storage folder that is missing and one that is empty both pass: either way the refused
    // commands stored nothing.
    EXPECT_FALSE(
        QDir(folder() + s("/storage")).exists() &&
        !QDir(folder() + s("/storage")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // A file that is no video: the job ends in `error`, the command fails and says why.
    const QString text = m_root.filePath(s("notes.mp4"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();
    const Result failed = run({s("video-job"), s("class_videos/V1"), text, storage, s("v.mp4")});
    EXPECT_EQ(failed.exitCode, 1);
    // A failed job still prints its document, which is how the status and message can be read
    // here.
    ASSERT_EQ(failed.lines().size(), 1);
    const QJsonObject data = failed.lines().first().value(s("data")).toObject();
    EXPECT_EQ(data.value(s("status")).toString(), s("error"));
    // Only the start of the message is fixed; the rest is left open.
    EXPECT_TRUE(
        data.value(s("errorMessage")).toString().startsWith(s("Failed to process video: ffmpeg failed")));
    EXPECT_TRUE(failed.err.contains(s("The video job ended as \"error\"")));
    // Neither a thumbnail nor a half-made compressed file may stay after a failure.
    EXPECT_TRUE(QDir(temporary()).entryList(QDir::Files).isEmpty());
}
