/*
 * Shows a fixed-width column of destination buttons, at most one of them selected, with a dividing
 * line on the trailing edge. A click changes the selection and emits destinationSelected(), while
 * setSelectedIndex() called from code changes it without that signal. A button's place in
 * m_buttons, its slot in the layout and the index its click handler captured are the same number
 * and must stay so.
 */
#include "NavigationRail.h"

#include "RailDestinationButton.h"
#include "Theme.h"

#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace orvella::ui {

NavigationRail::NavigationRail(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("navigationRail"));
    setFixedWidth(80);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_layout->setContentsMargins(0, 12, 0, 12);
    m_layout->setSpacing(4);
    m_layout->addStretch(1);
}

void NavigationRail::setDestinations(const QList<Destination> &destinations)
{
    // Deleting a button also removes it from the layout, which leaves just the stretch; the new
    // buttons are inserted before it and so stay at the top.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (qsizetype i = 0; i < destinations.size(); ++i) {
        auto *const button = new RailDestinationButton(this);
        const int index = static_cast<int>(i);
        button->setObjectName(QStringLiteral("railDestination%1").arg(index));
        button->setIcons(destinations[i].icon, destinations[i].selectedIcon);
        button->setText(destinations[i].label);
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            setSelectedIndex(index);
            Q_EMIT destinationSelected(index);
        });
        m_layout->insertWidget(index, button, 0, Qt::AlignHCenter);
        m_buttons.append(button);
    }
    m_selected = -1;
    setSelectedIndex(m_buttons.isEmpty() ? -1 : 0);
}

void NavigationRail::setLabels(const QStringList &labels)
{
    for (qsizetype i = 0; i < m_buttons.size() && i < labels.size(); ++i) {
        m_buttons[i]->setText(labels[i]);
        m_buttons[i]->updateGeometry();
    }
}

QStringList NavigationRail::labels() const
{
    QStringList texts;
    for (const RailDestinationButton *button : m_buttons)
        texts.append(button->text());
    return texts;
}

void NavigationRail::setSelectedIndex(int index)
{
    // -1 is valid and leaves no button checked; with three buttons the accepted range is -1 to 2,
    // and anything else keeps the present selection.
    if (index < -1 || index >= count())
        return;
    m_selected = index;
    for (qsizetype i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == index);
}

QRect NavigationRail::dividerRect() const
{
    // Given for left-to-right and mirrored by visualRect(): at a width of 80 the line is at x =
    // 79, or at x = 0 in a right-to-left layout.
    return QStyle::visualRect(layoutDirection(), rect(), QRect(width() - 1, 0, 1, height()));
}

void NavigationRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surface);
    painter.fillRect(dividerRect(), Theme::outline);
}

} // namespace orvella::ui
