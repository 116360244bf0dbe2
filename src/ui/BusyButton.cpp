/*
 * Disables the button while busy and overlays a ring that no layout manages, so its position is
 * recomputed on each resize and busy change.
 */
#include "BusyButton.h"

#include "ProgressRing.h"

namespace orvella::ui {

BusyButton::BusyButton(QWidget *parent) : QPushButton(parent), m_ring(new ProgressRing(this))
{
    m_ring->setFixedSize(18, 18);
    m_ring->hide();
}

void BusyButton::setBusy(bool busy)
{
    m_busy = busy;
    setEnabled(!busy);
    // Room for the ring beside the label.
    setStyleSheet(busy ? QStringLiteral("padding-left: 30px; padding-right: 30px;") : QString());
    placeRing();
    m_ring->setVisible(busy);
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    placeRing();
}

void BusyButton::placeRing()
{
    constexpr int inset = 8;
    // At a width of 120 the 18-pixel ring sits at x = 8, or at 120 - 18 - 8 = 94 when
    // right-to-left.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - m_ring->width() - inset : inset;
    m_ring->move(x, (height() - m_ring->height()) / 2);
}

} // namespace orvella::ui
