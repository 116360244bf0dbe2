#pragma once

#include <QAbstractButton>

namespace orvella::ui {

// One segment of a SegmentedToggle. It draws only its text (with a check mark when selected); the
// toggle draws the shared outline and the selected fill, so corners and dividers follow the
// layout direction.
class SegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SegmentButton(QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
};

} // namespace orvella::ui
