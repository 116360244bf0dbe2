#pragma once

#include <QWidget>

class QVariantAnimation;

namespace orvella::ui {

// An indeterminate circular progress indicator in the primary colour; it turns only while shown.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_spin;
    int m_angle = 0;
};

} // namespace orvella::ui
