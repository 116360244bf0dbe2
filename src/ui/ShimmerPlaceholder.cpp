/*
 * Paints a rounded block with a light band sweeping across it. An endless animation runs from 0 to
 * 1, each step asks for a repaint, and paintEvent() places the band from progress(). Hiding stops
 * the sweep; showing starts it from the beginning.
 */
#include "ShimmerPlaceholder.h"

#include "Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvella::ui {

ShimmerPlaceholder::ShimmerPlaceholder(QWidget *parent) : QWidget(parent)
{
    m_sweep.setStartValue(0.0);
    m_sweep.setEndValue(1.0);
    m_sweep.setDuration(sweepMilliseconds);
    m_sweep.setLoopCount(-1);
    connect(&m_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ShimmerPlaceholder::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

qreal ShimmerPlaceholder::progress() const
{
    return m_sweep.currentValue().toReal();
}

void ShimmerPlaceholder::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_sweep.start();
}

void ShimmerPlaceholder::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_sweep.stop();
}

void ShimmerPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, Theme::shimmerBase);

    // The band is half as wide as the block and travels from fully before it to fully past it.
    const qreal band = width() / 2.0;
    // A block 200 wide has a band of 100, centred at -50 for progress 0, at 100 for 0.5 and at 250
    // for 1. It is out of sight at both ends, so the jump at each loop does not show.
    qreal centre = -band / 2 + progress() * (width() + band);
    if (isRightToLeft())
        centre = width() - centre;
    QLinearGradient gradient(centre - band / 2, 0, centre + band / 2, 0);
    // The highlight at zero alpha fades the band out smoothly, and the gradient continues its end
    // colours outward, so the base stays unchanged beyond the band.
    QColor clear = Theme::shimmerHighlight;
    clear.setAlpha(0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.5, Theme::shimmerHighlight);
    gradient.setColorAt(1, clear);
    painter.fillPath(shape, gradient);
}

} // namespace orvella::ui
