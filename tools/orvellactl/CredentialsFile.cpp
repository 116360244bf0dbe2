/*
 * Writes lines to a file that only its owner can read, in an order that matters: permissions, then
 * opening, then text, then a flush that brings late write errors out as exceptions.
 */
#include "CredentialsFile.h"

#include "CommandError.h"

#include <QFile>

namespace orvella::tools {

void CredentialsFile::write(const QString &fileName, const QStringList &lines, Mode mode)
{
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(fileName);
    // Restricted before a secret goes in: an existing file keeps the permissions it had.
    if (file.exists() && !file.setPermissions(ownerOnly))
        throw CommandError::failure(
            QStringLiteral("Cannot restrict the permissions of \"%1\".").arg(fileName));
    const QIODevice::OpenMode openMode = QIODevice::WriteOnly | QIODevice::Text |
                                         (mode == Mode::Append ? QIODevice::Append : QIODevice::Truncate);
    // The permissions given here count only when open() creates the file.
    if (!file.open(openMode, ownerOnly))
        throw CommandError::failure(
            QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
    // The closing newline lets a later Append start on its own line.
    const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (file.write(text) != text.size() || !file.flush())
        throw CommandError::failure(
            QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
}

} // namespace orvella::tools
