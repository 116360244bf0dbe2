#pragma once

#include "ui/Card.h"

#include <QDateTime>
#include <QLocale>

class QLabel;

namespace orvella::features::admin::dashboard {

// The dashboard's clock: the date ("Wednesday, December 16, 2026") and the time ("3:04:05 PM"),
// in the formatting locale of the current language.
class ClockCard : public ui::Card {
    Q_OBJECT
public:
    explicit ClockCard(QWidget *parent = nullptr);
    void showTime(const QDateTime &localTime, const QLocale &locale);

    QString dateText() const;
    QString timeText() const;

private:
    QLabel *m_date;
    QLabel *m_time;
};

} // namespace orvella::features::admin::dashboard
