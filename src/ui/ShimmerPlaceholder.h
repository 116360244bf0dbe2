#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace orvella::ui {

// A light grey block with a lighter band sweeping across it from the start edge to the end edge,
// standing in for content that is still loading. It animates only while shown.
class ShimmerPlaceholder : public QWidget {
    Q_OBJECT
public:
    static constexpr int sweepMilliseconds = 1500;

    explicit ShimmerPlaceholder(QWidget *parent = nullptr);

    void setCornerRadius(qreal radius);
    bool isAnimating() const { return m_sweep.state() == QAbstractAnimation::Running; }
    // 0 at the start of a sweep, 1 at its end.
    qreal progress() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation m_sweep;
    qreal m_radius = 8;
};

} // namespace orvella::ui
