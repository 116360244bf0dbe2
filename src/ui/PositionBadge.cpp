/*
 * Shows a number in a filled circle by styling a label: a fixed square whose corner radius is half
 * its side.
 */
#include "PositionBadge.h"

#include <QLocale>

namespace orvella::ui {

PositionBadge::PositionBadge(int diameter, const QColor &fill, const QColor &text, QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setFixedSize(diameter, diameter);
    // name() gives #rrggbb, so an alpha in either colour is dropped.
    setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; font-weight: bold;")
                      .arg(fill.name(), text.name())
                      .arg(diameter / 2));
}

void PositionBadge::setNumber(int number, const QLocale &locale)
{
    setText(locale.toString(number));
}

} // namespace orvella::ui
