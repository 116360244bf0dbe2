/*
 * Draws a label with an optional tick box and delete button, and keeps one selection flag that
 * clicks, the tick box and callers all change through setSelected(). That method ignores an
 * unchanged value, which keeps the signals between chip and tick box from circling.
 */
#include "Chip.h"

#include "Icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace orvella::ui {

Chip::Chip(const QString &text, QWidget *parent)
    : QFrame(parent), m_label(new QLabel(text, this)), m_delete(new QToolButton(this))
{
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_label->setObjectName(QStringLiteral("chipLabel"));
    // Chips show stored names: markup in one is text, never a picture or a link.
    m_label->setTextFormat(Qt::PlainText);
    m_delete->setObjectName(QStringLiteral("chipDeleteButton"));
    m_delete->setIcon(Icons::icon(IconName::Close, Theme::onSurfaceVariant));
    m_delete->setIconSize(QSize(16, 16));
    m_delete->setAutoRaise(true);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->hide();
    connect(m_delete, &QToolButton::clicked, this, &Chip::deleteRequested);

    auto *const layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    layout->addWidget(m_delete);
    setMinimumHeight(32);
}

void Chip::setText(const QString &text)
{
    m_label->setText(text);
}

QString Chip::text() const
{
    return m_label->text();
}

void Chip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // The style sheet keys on the property; it only looks again after a re-polish.
    style()->unpolish(this);
    style()->polish(this);
    update();
    Q_EMIT selectedChanged(selected);
}

void Chip::setTickBox(bool shown)
{
    if (!m_tick && shown) {
        m_tick = new QCheckBox(this);
        m_tick->setObjectName(QStringLiteral("chipTick"));
        // Set before the connections, so that taking over the current selection emits nothing
        // through the chip.
        m_tick->setChecked(m_selected);
        static_cast<QBoxLayout *>(layout())->insertWidget(0, m_tick);
        connect(m_tick, &QCheckBox::toggled, this, &Chip::setSelected);
        // A tick calls setSelected(), whose signal calls setChecked() with the value the box
        // already has, and the exchange ends there.
        connect(this, &Chip::selectedChanged, m_tick, &QCheckBox::setChecked);
        m_selectable = true;
    }
    // Hiding the box keeps it, its connections and the chip's selectability.
    if (m_tick)
        m_tick->setVisible(shown);
}

void Chip::setDeletable(bool deletable)
{
    m_delete->setVisible(deletable);
}

bool Chip::isDeletable() const
{
    // Tests the button's own hidden flag; isVisible() would be false while the chip itself is not
    // yet on screen.
    return !m_delete->isHidden();
}

void Chip::setDeleteToolTip(const QString &text)
{
    m_delete->setToolTip(text);
}

void Chip::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the chip cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The selection flips first, so a handler of clicked() sees the new state.
        if (m_selectable)
            setSelected(!m_selected);
        Q_EMIT clicked();
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace orvella::ui
