/*
 * Runs the ffmpeg program to shrink videos and to take thumbnails. compress() and makeThumbnail()
 * follow the same path: check that the source is a file, reserve an output name, build the
 * arguments and await runFfmpegInto(), which removes the output after a failed or empty run.
 * runFfmpeg() beneath it owns the process, its time limit and the error text. An empty output
 * becomes a null result for a video but an exception for a thumbnail. The compressor allows one
 * run at a time through m_running; thumbnails have no such limit.
 */
#include "VideoTools.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <chrono>
#include <stdexcept>

namespace orvella::features::chat {

namespace {

std::runtime_error failure(const QString &message)
{
    return std::runtime_error(message.toStdString());
}

// ffmpeg reads a name with a protocol ("http:", "pipe:", "concat:") as that protocol: "file:" keeps
// every path a local file.
QString localFile(const QString &path)
{
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

// A new empty file in the folder whose name ffmpeg then overwrites, so that two runs never share one.
QString reserveOutput(const QString &folder, const QString &pattern)
{
    if (!QDir().mkpath(folder))
        throw failure(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    QTemporaryFile file(QDir(folder).filePath(pattern));
    // Otherwise the file would be deleted on return and its name would be free for another run to
    // take.
    file.setAutoRemove(false);
    if (!file.open())
        throw failure(QStringLiteral("Cannot create a file in \"%1\": %2").arg(folder, file.errorString()));
    return file.fileName();
}

// "20 minutes", "1 minute", "2 seconds": how long a limit is, for its message.
QString describeLimit(std::chrono::milliseconds limit)
{
    const auto count = [](qint64 n, const char *unit) {
        return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit),
                                                    n == 1 ? QString() : QStringLiteral("s"));
    };
    // 120 s gives "2 minutes", 90 s is no whole minute and gives "90 seconds", and 1500 ms gives
    // "1500 milliseconds".
    if (limit >= std::chrono::minutes(1) && limit % std::chrono::minutes(1) == std::chrono::milliseconds(0))
        return count(std::chrono::duration_cast<std::chrono::minutes>(limit).count(), "minute");
    if (limit % std::chrono::seconds(1) == std::chrono::milliseconds(0))
        return count(std::chrono::duration_cast<std::chrono::seconds>(limit).count(), "second");
    return count(limit.count(), "millisecond");
}

// Returns normally only after exit code 0; a failed start, a time-out, a crash or another exit
// code throws.
QCoro::Task<> runFfmpeg(QStringList arguments, std::chrono::milliseconds timeLimit)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    const QString program = ffmpegProgram();
    // -y is needed because reserveOutput() has already created the output file. The log level
    // leaves only errors on standard error, whose last line goes into the exception.
    const QStringList common{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                             QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
    process.start(program, common + arguments, QIODevice::ReadOnly);
    // Blocks only until the program is executed, which is immediate; QCoro's start would wait out
    // its whole timeout for a program that cannot run.
    if (!process.waitForStarted(30'000))
        throw failure(QStringLiteral("Cannot run \"%1\" (%2); install the ffmpeg package.")
                          .arg(program, process.errorString()));
    const bool finished = co_await qCoro(process).waitForFinished(timeLimit);
    // The wait also gives false for a process that had already ended before it began, so the state
    // decides whether this is a time-out.
    if (!finished && process.state() != QProcess::NotRunning) {
        process.kill();
        // Lets the killed process end, for at most five seconds, before runFfmpegInto() removes
        // its output. This wait blocks the thread.
        process.waitForFinished(5'000);
        throw failure(
            QStringLiteral("ffmpeg did not finish within %1 and was stopped.").arg(describeLimit(timeLimit)));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString output = QString::fromUtf8(process.readAllStandardError()).trimmed();
        const QString lastLine = output.section(QLatin1Char('\n'), -1);
        throw failure(QStringLiteral("ffmpeg failed (%1)%2")
                          .arg(process.exitStatus() == QProcess::NormalExit
                                   ? QStringLiteral("exit code %1").arg(process.exitCode())
                                   : QStringLiteral("crashed"),
                               lastLine.isEmpty() ? QString() : QStringLiteral(": ") + lastLine));
    }
}

// Runs ffmpeg to write `output`: true when it wrote something. A failed or empty output file is
// never left behind.
QCoro::Task<bool> runFfmpegInto(QStringList arguments, QString output, std::chrono::milliseconds timeLimit)
{
    try {
        auto running = runFfmpeg(arguments, timeLimit);
        co_await std::move(running);
    } catch (...) {
        QFile::remove(output);
        throw;
    }
    // The reserved file exists from the start, so its size and not its presence tells whether
    // ffmpeg wrote anything.
    if (QFileInfo(output).size() > 0)
        co_return true;
    QFile::remove(output);
    co_return false;
}

// The largest frame of each preset; other presets keep the video's size.
std::optional<std::pair<int, int>> presetSize(int preset)
{
    switch (preset) {
    case 4:
        return std::pair{640, 480};
    case 5:
        return std::pair{960, 540};
    case 6:
        return std::pair{1280, 720};
    case 7:
        return std::pair{1920, 1080};
    default:
        return std::nullopt;
    }
}

} // namespace

QString ffmpegProgram()
{
    // An unset and an empty variable both lead to plain "ffmpeg", which the process start looks up
    // on the search path.
    const QString configured = QProcessEnvironment::systemEnvironment().value(QStringLiteral("FFMPEG"));
    return configured.isEmpty() ? QStringLiteral("ffmpeg") : configured;
}

FfmpegVideoCompressor::FfmpegVideoCompressor(QString outputFolder, std::chrono::milliseconds timeLimit)
    : m_outputFolder(std::move(outputFolder)), m_timeLimit(timeLimit)
{
}

QString FfmpegVideoCompressor::alreadyRunningMessage()
{
    return QStringLiteral("VideoCompress Error: \n      Method: compressVideo\n      Already have a "
                          "compression process, you need to wait for the process to finish or stop it");
}

QCoro::Task<std::optional<QString>> FfmpegVideoCompressor::compress(VideoCompressionRequest request)
{
    if (m_running)
        throw failure(alreadyRunningMessage());
    if (!QFileInfo(request.path).isFile())
        throw failure(QStringLiteral("The video \"%1\" does not exist.").arg(request.path));
    m_running = true;
    // Resets the flag on every way out, exceptions included. It refers to the member, so the
    // compressor must outlive the running task. The checks above come before the flag is set and
    // leave it as it was.
    struct Release {
        bool &running;
        ~Release() { running = false; }
    } release{m_running};

    const QString output = reserveOutput(m_outputFolder, QStringLiteral("orvella-video-XXXXXX.mp4"));
    QStringList arguments;
    // Before -i the start time seeks in the input; after it, -t limits the output. Start 5 and
    // duration 10 keep seconds 5 to 15.
    if (request.startTimeSeconds)
        arguments << QStringLiteral("-ss") << QString::number(*request.startTimeSeconds);
    arguments << QStringLiteral("-i") << localFile(request.path);
    if (request.durationSeconds)
        arguments << QStringLiteral("-t") << QString::number(*request.durationSeconds);
    // With preset 6 a 3840x2160 video becomes 1280x720 and a 640x360 one keeps its size. Without a
    // preset size, odd sides lose one pixel: 641x361 becomes 640x360.
    QString filter;
    if (const auto size = presetSize(request.qualityPreset))
        // Fits the frame into the preset, never enlarging it; H.264 wants even sides.
        filter = QStringLiteral("scale=w='min(%1,iw)':h='min(%2,ih)':force_original_aspect_ratio=decrease:"
                                "force_divisible_by=2")
                     .arg(size->first)
                     .arg(size->second);
    else
        filter = QStringLiteral("scale=w=trunc(iw/2)*2:h=trunc(ih/2)*2");
    arguments << QStringLiteral("-vf") << filter << QStringLiteral("-r") << QString::number(request.frameRate)
              << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("veryfast") << QStringLiteral("-crf") << QStringLiteral("26")
              << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (request.includeAudio.value_or(true))
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                  << QStringLiteral("128k");
    else
        arguments << QStringLiteral("-an");
    // faststart moves the index to the front of the file, so playback can begin before all of it
    // has been downloaded.
    arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-f")
              << QStringLiteral("mp4") << localFile(output);

    auto running = runFfmpegInto(arguments, output, m_timeLimit);
    if (!co_await std::move(running))
        co_return std::nullopt;
    // Reached only once a non-empty output exists, so a failed run never costs the source.
    if (request.deleteSource)
        QFile::remove(request.path);
    co_return output;
}

FfmpegThumbnailMaker::FfmpegThumbnailMaker(QString outputFolder, std::chrono::milliseconds timeLimit)
    : m_outputFolder(std::move(outputFolder)), m_timeLimit(timeLimit)
{
}

QCoro::Task<QString> FfmpegThumbnailMaker::makeThumbnail(ThumbnailRequest request)
{
    if (!QFileInfo(request.videoPath).isFile())
        throw failure(QStringLiteral("The video \"%1\" does not exist.").arg(request.videoPath));
    const QString output = reserveOutput(m_outputFolder, QStringLiteral("orvella-thumbnail-XXXXXX.webp"));
    // Milliseconds become seconds with three decimals: 1500 gives "1.500".
    QStringList arguments{QStringLiteral("-ss"),       QString::number(request.timeMs / 1000.0, 'f', 3),
                          QStringLiteral("-i"),        localFile(request.videoPath),
                          QStringLiteral("-frames:v"), QStringLiteral("1")};
    // A width of -2 follows from the height, keeping the proportions and an even number: a limit
    // of 480 turns 1280x720 into 854x480. A lower video is not enlarged.
    if (request.maxHeight > 0)
        arguments << QStringLiteral("-vf")
                  << QStringLiteral("scale=w=-2:h='min(%1,ih)'").arg(request.maxHeight);
    arguments << QStringLiteral("-c:v") << QStringLiteral("libwebp") << QStringLiteral("-quality")
              << QString::number(request.quality) << QStringLiteral("-f") << QStringLiteral("webp")
              << localFile(output);
    auto running = runFfmpegInto(arguments, output, m_timeLimit);
    if (!co_await std::move(running))
        throw failure(QStringLiteral("ffmpeg made no thumbnail of \"%1\".").arg(request.videoPath));
    co_return output;
}

} // namespace orvella::features::chat
