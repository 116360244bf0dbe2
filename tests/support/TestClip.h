#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace orvella::test {

// Runs ffmpeg's tools; a missing program fails the test with the fix instead of a vague error.
inline QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(30'000)) {
        ADD_FAILURE() << program.toStdString()
                      << " is not installed: run scripts/setup.sh (it installs the ffmpeg package).";
        return {};
    }
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A short clip of ffmpeg's test pattern, made where the test runs: no video is kept in the sources.
inline QString makeTestClip(const QString &folder, const QString &size = QStringLiteral("160x120"),
                            const QString &name = QStringLiteral("clip.mp4"))
{
    const QString file = QDir(folder).filePath(name);
    runTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
             QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"), QStringLiteral("testsrc=duration=1:size=%1:rate=10").arg(size),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), file});
    return QFileInfo(file).size() > 0 ? file : QString();
}

// "codec width height rate" of a file's first video stream, as ffprobe reads it.
inline QString probeVideo(const QString &file)
{
    return runTool(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                    QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                    QStringLiteral("stream=codec_name,width,height,r_frame_rate"), QStringLiteral("-of"),
                    QStringLiteral("default=noprint_wrappers=1:nokey=1"), file})
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace orvella::test
