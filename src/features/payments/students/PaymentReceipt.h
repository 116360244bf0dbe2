#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

class QPagedPaintDevice;

namespace orvella::features::payments::students {

// The one-page receipt handed to whoever paid: a title, then one labelled line per fact, in the
// language (and direction) of the page that printed it. Texts arrive ready to print.
struct PaymentReceipt {
    QString title;
    QList<std::pair<QString, QString>> lines; // label, value
    Qt::LayoutDirection direction = Qt::LeftToRight;

    // `fontFamily` empty: the writer's default fonts. Safe to call off the user-interface thread.
    QByteArray build(const QString &fontFamily) const;
    void paint(QPagedPaintDevice &device, const QString &fontFamily) const;
};

} // namespace orvella::features::payments::students
