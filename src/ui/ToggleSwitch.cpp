/*
 * Draws a checkable button as a sliding switch; QAbstractButton keeps the state and handles
 * clicks, so only the painting is done here.
 */
#include "ToggleSwitch.h"

#include "Theme.h"

#include <QPainter>

namespace orvella::ui {

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the size hint of 52 by 32 the track is 48 by 24, its radius 12 and the thumb 18 wide,
    // with x at 29 or 5.
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal radius = track.height() / 2;
    const bool on = isChecked();
    QColor trackColour = on ? Theme::primary : Theme::outlineStrong;
    if (!isEnabled())
        trackColour = trackColour.lighter(120);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, radius, radius);
    const qreal thumb = track.height() - 6;
    // The thumb sits on the right when exactly one of "on" and "right-to-left" holds.
    const bool atEnd = on != (layoutDirection() == Qt::RightToLeft);
    const qreal x = atEnd ? track.right() - 3 - thumb : track.left() + 3;
    painter.setBrush(isEnabled() ? Theme::surface : Theme::pageBackground);
    painter.drawEllipse(QRectF(x, track.top() + 3, thumb, thumb));
}

} // namespace orvella::ui
