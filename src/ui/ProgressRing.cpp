/*
 * Paints an arc turning over a full ring. An endless animation counts from 0 to 360 once a second;
 * each step stores the angle and asks for a repaint, and paintEvent() draws from that angle. The
 * show and hide events start and stop it.
 */
#include "ProgressRing.h"

#include "Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace orvella::ui {

ProgressRing::ProgressRing(QWidget *parent) : QWidget(parent), m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("progressRing"));
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toInt();
        update();
    });
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    // A side of 27 gives a pen of 3; below 18 the floor of 2 applies. The circle is inset by half
    // the pen, as a stroke straddles its path and would be cut at the edge.
    const qreal pen = qMax(2.0, side / 9.0);
    const QRectF circle((width() - side) / 2.0 + pen / 2, (height() - side) / 2.0 + pen / 2, side - pen,
                        side - pen);
    painter.setPen(QPen(Theme::primaryContainer, pen));
    painter.drawEllipse(circle);
    painter.setPen(QPen(Theme::primary, pen, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts sixteenths of a degree anticlockwise, so the negated angle turns the arc
    // clockwise.
    painter.drawArc(circle, -m_angle * 16, 100 * 16);
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spin->stop();
}

} // namespace orvella::ui
