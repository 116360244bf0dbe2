/*
 * Sends diagnostic lines to qDebug, prefixed and unquoted so that LogCapture can recognise them.
 */
#include "Log.h"

#include <QDebug>

namespace orvella::core::log {

QString prefix()
{
    return QStringLiteral("orvella: ");
}

void line(const QString &text)
{
    qDebug().noquote() << prefix() + text;
}

} // namespace orvella::core::log
