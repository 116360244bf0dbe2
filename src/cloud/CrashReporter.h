#pragma once

#include <QString>
#include <QStringList>

namespace orvella::cloud {

// Crash and error reports (Firebase Crashlytics): what no page caught.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;

    virtual void recordError(const QString &text, const QString &stackOrContext,
                             const QStringList &information, bool fatal) = 0;
};

} // namespace orvella::cloud
