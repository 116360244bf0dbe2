/*
 * Paints the source with its opacity scaled by the progress and moved down by what remains of the
 * shift.
 */
#include "EntranceEffect.h"

#include <QPainter>

namespace orvella::features::auth {

void EntranceEffect::setProgress(qreal progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

QRectF EntranceEffect::boundingRectFor(const QRectF &rect) const
{
    // Grows downwards only, as draw() moves: height 100, progress 0.5 and offset 0.2 add 10.
    return rect.adjusted(0, 0, 0, shift(rect));
}

void EntranceEffect::draw(QPainter *painter)
{
    painter->save();
    painter->setOpacity(painter->opacity() * m_progress);
    painter->translate(0, shift(sourceBoundingRect()));
    drawSource(painter);
    painter->restore();
}

} // namespace orvella::features::auth
