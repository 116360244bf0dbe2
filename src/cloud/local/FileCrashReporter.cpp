#include "FileCrashReporter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace orvella::cloud::local {

FileCrashReporter::FileCrashReporter(const QString &dataFolder, std::shared_ptr<Clock> clock)
    : m_file(QDir(dataFolder).absoluteFilePath(fileName())),
      m_clock(clock ? std::move(clock) : Clock::system())
{
}

void FileCrashReporter::recordError(const QString &text, const QString &stackOrContext,
                                    const QStringList &information, bool fatal)
{
    const QJsonObject report{{QStringLiteral("time"), m_clock->now().toRfc3339()},
                             {QStringLiteral("fatal"), fatal},
                             {QStringLiteral("text"), text},
                             {QStringLiteral("stack"), stackOrContext},
                             {QStringLiteral("information"), QJsonArray::fromStringList(information)}};
    // Compact JSON escapes every line break, so one report stays one line.
    const QByteArray line = QJsonDocument(report).toJson(QJsonDocument::Compact) + '\n';

    const std::lock_guard lock(m_mutex);
    QFile file(m_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size()) {
        // The reporter is the last resort: there is nobody left to throw to.
        std::fputs("Could not write a crash report.\n", stderr);
        return;
    }
    file.flush();
}

} // namespace orvella::cloud::local
