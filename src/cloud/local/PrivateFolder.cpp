/*
 * Narrows the permissions of a folder and its direct entries to the owner, skipping those that
 * already match.
 */
#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvella::cloud::local {

namespace {

constexpr auto ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto ownerOnlyFolder = ownerOnlyFile | QFileDevice::ExeOwner;

void restrict(const QFileInfo &info, QFileDevice::Permissions permissions)
{
    // Qt reports the current user's rights beside the owner's; without masking them, a 0600 file
    // would never compare equal.
    if ((info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)) ==
        permissions)
        return;
    if (!QFile::setPermissions(info.filePath(), permissions))
        qWarning("Cannot make \"%s\" private to its owner.", qUtf8Printable(info.filePath()));
}

} // namespace

void makeFolderPrivate(const QString &folder)
{
    restrict(QFileInfo(folder), ownerOnlyFolder);
    // Subfolders closed to others close everything under them: no need to walk every stored file.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Setting permissions follows a link and would change its target, which may lie outside
        // the folder.
        if (entry.isSymLink())
            continue;
        restrict(entry, entry.isDir() ? ownerOnlyFolder : ownerOnlyFile);
    }
}

} // namespace orvella::cloud::local
