#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

namespace orvella::features::chat {

// What the video job asks of the compressor. The sizes of a quality preset are the compressor's;
// preset 6 is 1280x720.
struct VideoCompressionRequest {
    QString path;
    int qualityPreset = 6;
    bool deleteSource = false;
    std::optional<int> startTimeSeconds;
    std::optional<int> durationSeconds;
    std::optional<bool> includeAudio; // none: the compressor's default
    int frameRate = 30;
};

class VideoCompressor {
public:
    virtual ~VideoCompressor() = default;
    // The compressed file (the caller deletes it), or none when the compressor produced nothing.
    // Throws std::runtime_error when it fails.
    virtual QCoro::Task<std::optional<QString>> compress(VideoCompressionRequest request) = 0;
};

struct ThumbnailRequest {
    QString videoPath;
    int timeMs = 0;
    int quality = 50;  // 0-100
    int maxHeight = 0; // 0: the video's own size
};

class ThumbnailMaker {
public:
    virtual ~ThumbnailMaker() = default;
    // The path of a new WebP picture of one frame. Throws std::runtime_error when it fails.
    virtual QCoro::Task<QString> makeThumbnail(ThumbnailRequest request) = 0;
};

// The program both use; FFMPEG in the environment names another one.
QString ffmpegProgram();

// Runs ffmpeg with an argument list (never a shell), writing an H.264 MP4 into the output folder.
// One compression at a time, as the mobile compressors allow: a second request while one runs
// fails at once.
//
// Both end ffmpeg when it runs past its time limit (a damaged file can make it hang), and the
// request fails, so that the queue of the video service goes on.
class FfmpegVideoCompressor final : public VideoCompressor {
public:
    // Far above a minute of video at "veryfast" on a slow machine.
    static constexpr std::chrono::milliseconds defaultTimeLimit = std::chrono::minutes(20);

    explicit FfmpegVideoCompressor(QString outputFolder,
                                   std::chrono::milliseconds timeLimit = defaultTimeLimit);
    QCoro::Task<std::optional<QString>> compress(VideoCompressionRequest request) override;

    static QString alreadyRunningMessage();

private:
    QString m_outputFolder;
    std::chrono::milliseconds m_timeLimit;
    bool m_running = false;
};

// Runs ffmpeg for one frame, written as WebP into the output folder.
class FfmpegThumbnailMaker final : public ThumbnailMaker {
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit = std::chrono::minutes(1);

    explicit FfmpegThumbnailMaker(QString outputFolder,
                                  std::chrono::milliseconds timeLimit = defaultTimeLimit);
    QCoro::Task<QString> makeThumbnail(ThumbnailRequest request) override;

private:
    QString m_outputFolder;
    std::chrono::milliseconds m_timeLimit;
};

} // namespace orvella::features::chat
