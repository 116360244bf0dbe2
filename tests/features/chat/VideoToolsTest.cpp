/*
 * Runs the video compressor and the thumbnail maker on small generated clips and checks the files
 * they leave on disk. Each test gets a temporary folder of its own: clips lie at its top and
 * results go to the subfolder "out", so a listing of that subfolder shows just what the tools
 * wrote. The tools answer with coroutine tasks, and a failure arrives as an exception when the
 * test awaits the task.
 */
#include "features/chat/VideoTools.h"

#include "support/Await.h"
#include "support/TestClip.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvella::features::chat;
using orvella::test::makeTestClip;
using orvella::test::probeVideo;

namespace {

class VideoToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test body be skipped, so no test runs a tool without its
        // output folder.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(output()));
    }
    QString output() const { return m_dir.filePath(QStringLiteral("out")); }
    // Hidden files are listed too, so a leftover under a dotted name also fails the checks for an
    // empty folder.
    QStringList outputFiles() const { return QDir(output()).entryList(QDir::Files | QDir::Hidden); }

    // Awaits inside the try, because an exception held by the task surfaces on the await. "none"
    // contains none of the texts the tests look for, so an unexpected success fails them too.
    static std::string failureOf(QCoro::Task<std::optional<QString>> &&task)
    {
        try {
            await(std::move(task));
        } catch (const std::exception &e) {
            return e.what();
        }
        return "none";
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(VideoToolsTest, CompressesToH264AtThirtyFramesFittedIntoTheSizeOfItsPreset)
{
    struct Case {
        const char *name;
        QString size;
        QString probed;
    };
    // The stricter ratio wins: 1280/1600 is 0.8 and 720/1000 is 0.72, so 1600x1000 becomes
    // 1152x720.
    const QList<Case> cases = {
        {"larger than 1280x720 is fitted into it", QStringLiteral("1600x1000"),
         QStringLiteral("h264 1152 720 30/1")},
        {"a small video is not enlarged", QStringLiteral("160x120"), QStringLiteral("h264 160 120 30/1")},
    };
    FfmpegVideoCompressor compressor(output());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString clip = makeTestClip(m_dir.path(), c.size, c.size + QStringLiteral(".mp4"));
        ASSERT_FALSE(clip.isEmpty());
        VideoCompressionRequest request;
        request.path = clip;
        const std::optional<QString> compressed = await(compressor.compress(request));
        ASSERT_TRUE(compressed);
        EXPECT_EQ(QFileInfo(*compressed).absolutePath(), output());
        EXPECT_EQ(probeVideo(*compressed), c.probed);
        EXPECT_TRUE(QFile::exists(clip)) << "the source stays";
        QFile::remove(*compressed);
    }
}

TEST_F(VideoToolsTest, OneCompressionAtATimeAndFailuresLeaveNoFile)
{
    const QString clip = makeTestClip(m_dir.path());
    ASSERT_FALSE(clip.isEmpty());
    FfmpegVideoCompressor compressor(output());
    VideoCompressionRequest request;
    request.path = clip;
    // Kept without awaiting it, so this compression is still running when the next line asks for
    // another.
    auto first = compressor.compress(request);
    EXPECT_EQ(failureOf(compressor.compress(request)),
              FfmpegVideoCompressor::alreadyRunningMessage().toStdString());
    const std::optional<QString> compressed = await(std::move(first));
    ASSERT_TRUE(compressed);
    EXPECT_EQ(outputFiles(), QStringList{QFileInfo(*compressed).fileName()});
    // Cleared away so that the empty-folder check below sees just what the failures left.
    QFile::remove(*compressed);

    // Not a video; a missing file.
    QFile text(m_dir.filePath(QStringLiteral("notes.mp4")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video");
    text.close();
    request.path = text.fileName();
    EXPECT_NE(failureOf(compressor.compress(request)).find("ffmpeg failed"), std::string::npos);
    request.path = m_dir.filePath(QStringLiteral("missing.mp4"));
    EXPECT_NE(failureOf(compressor.compress(request)).find("does not exist"), std::string::npos);
    EXPECT_TRUE(outputFiles().isEmpty());

    // The compressor is free again after failures.
    request.path = clip;
    EXPECT_TRUE(await(compressor.compress(request)));
}

TEST_F(VideoToolsTest, ThumbnailIsAWebPictureOfTheVideosFullSize)
{
    const QString clip = makeTestClip(m_dir.path(), QStringLiteral("320x240"));
    ASSERT_FALSE(clip.isEmpty());
    FfmpegThumbnailMaker maker(output());
    ThumbnailRequest request;
    request.videoPath = clip;
    const QString thumbnail = await(maker.makeThumbnail(request));
    EXPECT_TRUE(thumbnail.endsWith(QStringLiteral(".webp")));
    EXPECT_EQ(QFileInfo(thumbnail).absolutePath(), output());
    // The probe gives codec, width, height and frame rate; sections 0 to 2 leave out the rate.
    EXPECT_EQ(probeVideo(thumbnail).section(QLatin1Char(' '), 0, 2), QStringLiteral("webp 320 240"));

    request.videoPath = m_dir.filePath(QStringLiteral("missing.mp4"));
    EXPECT_THROW(await(maker.makeThumbnail(request)), std::runtime_error);
    EXPECT_EQ(outputFiles(), QStringList{QFileInfo(thumbnail).fileName()});
}

TEST_F(VideoToolsTest, AMissingFfmpegIsAClearError)
{
    const QString clip = makeTestClip(m_dir.path());
    ASSERT_FALSE(clip.isEmpty());
    // The variable holds for the whole process, so it is unset before the checks; failureOf
    // catches the expected exception, which lets the unset run.
    qputenv("FFMPEG", m_dir.filePath(QStringLiteral("no-such-ffmpeg")).toUtf8());
    FfmpegVideoCompressor compressor(output());
    VideoCompressionRequest request;
    request.path = clip;
    const std::string failure = failureOf(compressor.compress(request));
    qunsetenv("FFMPEG");
    EXPECT_NE(failure.find("install the ffmpeg package"), std::string::npos) << failure;
    EXPECT_TRUE(outputFiles().isEmpty());
}
