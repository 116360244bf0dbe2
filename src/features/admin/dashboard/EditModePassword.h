#pragma once

#include <QCryptographicHash>
#include <QString>

namespace orvella::features::admin::dashboard {

// The stored form of an edit-mode password: SHA-256 of its UTF-8 bytes as 64 lower-case hex
// digits, unsalted and untrimmed. Other clients of the platform read the same field, so the
// form cannot change.
inline QString hashEditModePassword(const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace orvella::features::admin::dashboard
