#pragma once

#include <QGraphicsEffect>

namespace orvella::features::auth {

// Draws a widget faded and shifted down, for an entrance that fades and slides in. Painting only:
// remove the effect once the entrance is over, so that input goes where the widget is drawn.
class EntranceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

    // 0 = invisible and fully shifted, 1 = in place.
    void setProgress(qreal progress);
    qreal progress() const { return m_progress; }
    // The shift at progress 0, as a share of the widget's height.
    void setStartOffset(qreal shareOfHeight) { m_startOffset = shareOfHeight; }

protected:
    QRectF boundingRectFor(const QRectF &rect) const override;
    void draw(QPainter *painter) override;

private:
    qreal shift(const QRectF &rect) const { return (1.0 - m_progress) * m_startOffset * rect.height(); }

    qreal m_progress = 0.0;
    qreal m_startOffset = 0.2;
};

} // namespace orvella::features::auth
