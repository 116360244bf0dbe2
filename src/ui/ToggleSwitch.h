#pragma once

#include <QAbstractButton>

namespace orvella::ui {

// An on/off switch: a rounded track with a round thumb at its trailing end when on (mirrored in
// right-to-left layouts), in the primary colour.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvella::ui
