#pragma once

#include <QCoro/QCoroTask>
#include <QString>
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
class FfmpegVideoCompressor final : public VideoCompressor {
public:
    explicit FfmpegVideoCompressor(QString outputFolder);
    QCoro::Task<std::optional<QString>> compress(VideoCompressionRequest request) override;

    static QString alreadyRunningMessage();

private:
    QString m_outputFolder;
    bool m_running = false;
};

// Runs ffmpeg for one frame, written as WebP into the output folder.
class FfmpegThumbnailMaker final : public ThumbnailMaker {
public:
    explicit FfmpegThumbnailMaker(QString outputFolder);
    QCoro::Task<QString> makeThumbnail(ThumbnailRequest request) override;

private:
    QString m_outputFolder;
};

} // namespace orvella::features::chat
