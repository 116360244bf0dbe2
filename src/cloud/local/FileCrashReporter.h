#pragma once

#include "cloud/Clock.h"
#include "cloud/CrashReporter.h"

#include <QString>
#include <memory>
#include <mutex>

namespace orvella::cloud::local {

// Crash reports of the local backend: one JSON object per line in the data folder's
// crash_reports.jsonl (time, fatal, text, stack, information). Safe to call from any thread; each
// report is written and flushed before the call returns, since a fatal one may be the last act.
class FileCrashReporter final : public CrashReporter {
public:
    FileCrashReporter(const QString &dataFolder, std::shared_ptr<Clock> clock = Clock::system());

    static QString fileName() { return QStringLiteral("crash_reports.jsonl"); }
    QString filePath() const { return m_file; }

    void recordError(const QString &text, const QString &stackOrContext, const QStringList &information,
                     bool fatal) override;

private:
    QString m_file;
    std::shared_ptr<Clock> m_clock;
    std::mutex m_mutex;
};

} // namespace orvella::cloud::local
