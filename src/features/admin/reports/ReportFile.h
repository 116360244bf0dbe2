#pragma once

#include <QByteArray>
#include <QString>

namespace orvella::features::admin::reports {

// Where a list that could not be printed is kept: the user's documents folder, else the temporary
// folder; empty when neither exists.
QString reportFolder();
// Tests: use `folder` instead (empty restores the real one).
void setReportFolderForTesting(const QString &folder);

// Writes `bytes` to `fileName` inside `folder`, replacing an older copy whole; answers the file's
// path. Throws std::runtime_error with a readable reason.
QString saveReport(const QByteArray &bytes, const QString &folder, const QString &fileName);

} // namespace orvella::features::admin::reports
