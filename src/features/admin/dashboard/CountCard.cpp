/*
 * Shows one count as an icon, a label and a value area that switches between a progress ring, a
 * number and an error icon. The show methods each select one page and keep m_value in step, so it
 * holds a number only while that number is on display.
 */
#include "CountCard.h"

#include "ui/ProgressRing.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvella::features::admin::dashboard {

CountCard::CountCard(ui::IconName icon, QWidget *parent)
    : ui::Card(parent), m_label(new QLabel(this)), m_valueArea(new QStackedWidget(this)),
      m_number(new QLabel(m_valueArea)), m_error(new QLabel(m_valueArea))
{
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(ui::Icons::icon(icon, ui::Theme::success).pixmap(40, 40));
    iconLabel->setAlignment(Qt::AlignCenter);

    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setObjectName(QStringLiteral("countLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);

    auto *ring = new ui::ProgressRing(m_valueArea);
    ring->setFixedSize(28, 28);
    // The stack stretches its pages to the full area, and the ring has a fixed size. The holder's
    // layout is what keeps it centred.
    auto *ringHolder = new QWidget(m_valueArea);
    auto *ringLayout = new QHBoxLayout(ringHolder);
    ringLayout->setContentsMargins(0, 0, 0, 0);
    ringLayout->addWidget(ring, 0, Qt::AlignCenter);

    QFont big = m_number->font();
    big.setBold(true);
    big.setPixelSize(24);
    m_number->setFont(big);
    m_number->setObjectName(QStringLiteral("countValue"));
    m_number->setAlignment(Qt::AlignCenter);

    m_error->setObjectName(QStringLiteral("countError"));
    m_error->setPixmap(ui::Icons::icon(ui::IconName::Error, ui::Theme::error).pixmap(28, 28));
    m_error->setAlignment(Qt::AlignCenter);

    // The ring page must be added first: showPending() selects it by index 0, and a stack starts
    // on its first page, so a new card looks pending.
    m_valueArea->addWidget(ringHolder);
    m_valueArea->addWidget(m_number);
    m_valueArea->addWidget(m_error);
    // A fixed height keeps the card's layout from jumping when the page changes.
    m_valueArea->setFixedHeight(36);

    body()->addStretch();
    body()->addWidget(iconLabel);
    body()->addWidget(m_label);
    body()->addWidget(m_valueArea);
    body()->addStretch();
}

void CountCard::setLabel(const QString &label)
{
    // At most two lines, cut with an ellipsis.
    const QFontMetrics metrics(m_label->font());
    // The lower bound of 60 keeps the measurement usable while the label is still very narrow. For
    // a width of 120 and an average character width of 7, a text higher than two lines is cut to 2
    // * 120 - 14 = 226 pixels; the two characters held back allow for space lost at the line
    // break. The tooltip keeps the full text.
    const int width = qMax(60, m_label->width());
    QString shown = label;
    if (metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, label).height() >
        2 * metrics.lineSpacing())
        shown = metrics.elidedText(label, Qt::ElideRight, 2 * width - metrics.averageCharWidth() * 2);
    m_label->setText(shown);
    m_label->setToolTip(label);
}

void CountCard::showPending()
{
    m_value.reset();
    m_valueArea->setCurrentIndex(0);
}

void CountCard::showValue(qint64 value)
{
    m_value = value;
    // Groups digits by the application's default locale, so 1234 reads "1,234" in US English.
    m_number->setText(QLocale().toString(value));
    m_valueArea->setCurrentWidget(m_number);
}

void CountCard::showError(const QString &hint)
{
    m_value.reset();
    m_error->setToolTip(hint);
    m_valueArea->setCurrentWidget(m_error);
}

bool CountCard::showsError() const
{
    return m_valueArea->currentWidget() == m_error;
}

// The hint isn't cleared by showValue() or showPending(), so it describes the current state only
// while showsError() is true.
QString CountCard::errorHint() const
{
    return m_error->toolTip();
}

} // namespace orvella::features::admin::dashboard
