/*
 * Chooses the folder for saved reports and writes a report into it whole or not at all.
 */
#include "ReportFile.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

namespace orvella::features::admin::reports {

namespace {

// Returns a reference, so the same function serves to read and to set the override.
QString &testFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString reportFolder()
{
    if (!testFolder().isEmpty())
        return testFolder();
    // Tried in this order; a folder that cannot be created is passed over like an unnamed one.
    for (const auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::TempLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QDir().mkpath(folder))
            return folder;
    }
    return {};
}

void setReportFolderForTesting(const QString &folder)
{
    testFolder() = folder;
}

QString saveReport(const QByteArray &bytes, const QString &folder, const QString &fileName)
{
    const QString path = QDir(folder).absoluteFilePath(fileName);
    // The name comes from reportFileName(); a path that still leaves the folder is refused.
    if (QFileInfo(path).absolutePath() != QDir(folder).absolutePath())
        throw std::runtime_error("the file name leaves the output folder");
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an older report intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    return path;
}

} // namespace orvella::features::admin::reports
