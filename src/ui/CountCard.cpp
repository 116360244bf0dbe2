/*
 * Shows one count on a card and switches its value area between loading, a number and an error.
 * The value area's state decides what is seen, while m_value holds the number only as long as one
 * is shown; pending and error both reset it. The label is kept in full in m_fullLabel and cut
 * afresh from there whenever the text or the card's size changes, so a card that grows regains
 * words it had lost. Two free functions pick the icon for a kind of count and shorten large
 * numbers.
 */
#include "CountCard.h"

#include "AsyncContent.h"
#include "Theme.h"

#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace orvella::ui {

CountCard::CountCard(IconName icon, QWidget *parent)
    : Card(parent), m_label(new QLabel(this)), m_valueArea(new AsyncContent(this)), m_number(new QLabel)
{
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(Icons::icon(icon, Theme::success).pixmap(40, 40));
    iconLabel->setAlignment(Qt::AlignCenter);

    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setObjectName(QStringLiteral("countLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);

    m_valueArea->setCompact(true);
    QFont big = m_number->font();
    big.setBold(true);
    big.setPixelSize(24);
    m_number->setFont(big);
    m_number->setObjectName(QStringLiteral("countValue"));
    m_number->setAlignment(Qt::AlignCenter);

    m_valueArea->setContent(m_number);
    // The fixed height keeps the icon and label from shifting when the ring, the number and the
    // error take each other's place.
    m_valueArea->setFixedHeight(36);

    body()->addStretch();
    body()->addWidget(iconLabel);
    body()->addWidget(m_label);
    body()->addWidget(m_valueArea);
    body()->addStretch();
}

void CountCard::setLabel(const QString &label)
{
    m_fullLabel = label;
    // The tooltip carries the whole label, since the card itself may show it cut.
    m_label->setToolTip(label);
    fitLabel();
}

void CountCard::resizeEvent(QResizeEvent *event)
{
    Card::resizeEvent(event);
    fitLabel();
}

void CountCard::fitLabel()
{
    // At most two lines at the card's width; what does not fit ends in an ellipsis.
    const QFontMetrics metrics(m_label->font());
    // Never below 1, because a card that has not been laid out yet can be narrower than its
    // margins.
    const int width = qMax(1, contentsRect().width() - body()->contentsMargins().left() -
                                  body()->contentsMargins().right());
    const QRect needed = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, m_fullLabel);
    if (needed.height() <= 2 * metrics.lineSpacing()) {
        m_label->setText(m_fullLabel);
        return;
    }
    // The first line as it wraps, the rest elided onto the second.
    QString shown = m_fullLabel;
    int cut = m_fullLabel.size();
    // Drops one word at a time from the end until the remaining prefix fits on one line. Searching
    // from cut - 1 steps past the space found last, so the loop always advances; it ends with -1
    // when no space is left.
    while (
        cut > 0 &&
        metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, m_fullLabel.left(cut)).height() >
            metrics.lineSpacing())
        cut = m_fullLabel.lastIndexOf(u' ', cut - 1);
    // Without a usable space there is no first line to split off, so the whole label is elided
    // onto a single line. Otherwise cut + 1 skips the space that the line break replaces.
    if (cut <= 0)
        shown = metrics.elidedText(m_fullLabel, Qt::ElideRight, width);
    else
        shown = m_fullLabel.left(cut) + u'\n' +
                metrics.elidedText(m_fullLabel.mid(cut + 1), Qt::ElideRight, width);
    m_label->setText(shown);
}

void CountCard::showPending()
{
    m_value.reset();
    m_valueArea->showLoading();
}

void CountCard::showValue(qint64 value)
{
    m_value = value;
    // The notation is chosen here, so a change of m_compactNumbers shows from the next value on.
    m_number->setText(m_compactNumbers ? compactNumber(value) : QLocale().toString(value));
    m_valueArea->showContent();
}

void CountCard::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CountCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the card and released outside does not count as a click.
    if (m_clickable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    Card::mouseReleaseEvent(event);
}

IconName schoolCountIcon(core::SchoolCount count)
{
    switch (count) {
    case core::SchoolCount::ActiveStudents:
        return IconName::Student;
    case core::SchoolCount::TotalClasses:
        return IconName::Class;
    case core::SchoolCount::TotalTeachers:
        return IconName::Teacher;
    case core::SchoolCount::RegisteredParents:
        return IconName::Parents;
    case core::SchoolCount::ArchivedStudents:
        return IconName::Archive;
    case core::SchoolCount::UnlinkedStudents:
        return IconName::LinkOff;
    case core::SchoolCount::AdminAccounts:
        return IconName::Admin;
    }
    // Reached only by a value outside the listed enumerators; with no default case, a compiler can
    // still warn when a new one is not handled.
    return IconName::Information;
}

QString compactNumber(qint64 value)
{
    static constexpr std::pair<qint64, char> steps[] = {
        {1'000'000'000'000, 'T'}, {1'000'000'000, 'B'}, {1'000'000, 'M'}, {1'000, 'K'}};
    // The largest step comes first, so 2,500,000 stops at M: tenths is 2,500,000 / 100,000 = 25,
    // which gives "2.5M". Zero, negative numbers and those below a thousand match no step and are
    // written in full.
    for (const auto &[size, suffix] : steps) {
        if (value >= size) {
            // One decimal, dropped when it is zero; rounded down so 999,950 stays "999.9K".
            const qint64 tenths = value / (size / 10);
            QString text = QString::number(tenths / 10);
            if (tenths % 10 != 0)
                text += u'.' + QString::number(tenths % 10);
            return text + QLatin1Char(suffix);
        }
    }
    return QString::number(value);
}

void CountCard::showError(const QString &hint)
{
    m_value.reset();
    m_valueArea->showError(hint);
}

bool CountCard::showsError() const
{
    return m_valueArea->state() == AsyncContent::State::Error;
}

QString CountCard::errorHint() const
{
    return m_valueArea->errorText();
}

} // namespace orvella::ui
