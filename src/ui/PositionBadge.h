#pragma once

#include <QColor>
#include <QLabel>

class QLocale;

namespace orvella::ui {

// A row's or card's position in its list, as a number in a filled circle.
class PositionBadge : public QLabel {
    Q_OBJECT
public:
    PositionBadge(int diameter, const QColor &fill, const QColor &text, QWidget *parent = nullptr);

    // `number` in the digits of `locale`.
    void setNumber(int number, const QLocale &locale);
};

} // namespace orvella::ui
