/*
 * Shows an icon, a date and a time stacked in the middle of a card. It has no timer of its own:
 * the owner calls showTime() for every update, and both labels are empty until the first call.
 */
#include "ClockCard.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvella::features::admin::dashboard {

ClockCard::ClockCard(QWidget *parent) : ui::Card(parent), m_date(new QLabel(this)), m_time(new QLabel(this))
{
    setObjectName(QStringLiteral("clockCard"));
    auto *icon = new QLabel(this);
    icon->setPixmap(ui::Icons::icon(ui::IconName::Clock, ui::Theme::success).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    QFont bold = m_date->font();
    bold.setBold(true);
    m_date->setFont(bold);
    m_date->setObjectName(QStringLiteral("clockDate"));
    m_date->setAlignment(Qt::AlignCenter);
    m_date->setWordWrap(true);
    // Copied after setBold(), so the time is bold as well as larger.
    QFont big = bold;
    big.setPixelSize(24);
    m_time->setFont(big);
    m_time->setObjectName(QStringLiteral("clockTime"));
    m_time->setAlignment(Qt::AlignCenter);
    body()->addStretch();
    body()->addWidget(icon);
    body()->addWidget(m_date);
    body()->addWidget(m_time);
    body()->addStretch();
}

// Expects a time already converted to the local zone, as nothing is converted here. With AP the
// hour runs from 1 to 12, so 00:07:09 appears as 12:07:09 with the locale's morning marker.
void ClockCard::showTime(const QDateTime &localTime, const QLocale &locale)
{
    m_date->setText(locale.toString(localTime.date(), QStringLiteral("dddd, MMMM d, yyyy")));
    m_time->setText(locale.toString(localTime.time(), QStringLiteral("h:mm:ss AP")));
}

QString ClockCard::dateText() const
{
    return m_date->text();
}

QString ClockCard::timeText() const
{
    return m_time->text();
}

} // namespace orvella::features::admin::dashboard
