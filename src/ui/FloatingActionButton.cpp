/*
 * Keeps a button pinned to a bottom corner of its host widget without any layout. An event filter
 * on the host and the button's own change events both lead to place(), which fits the size, works
 * out the position and raises the button.
 */
#include "FloatingActionButton.h"

#include "Icons.h"

#include <QEvent>
#include <QStyle>

namespace orvella::ui {

FloatingActionButton::FloatingActionButton(QWidget *host) : QPushButton(host)
{
    setProperty("variant", QStringLiteral("primary"));
    setIcon(Icons::icon(IconName::Add, Theme::onPrimary));
    setIconSize(QSize(20, 20));
    setCursor(Qt::PointingHandCursor);
    // The host must not be null: it is used here unchecked, and its resizes are seen only through
    // this filter.
    host->installEventFilter(this);
    raise();
    place();
}

void FloatingActionButton::setMuted(bool muted)
{
    setProperty("variant", muted ? QString() : QStringLiteral("primary"));
    setIcon(Icons::icon(IconName::Add, muted || !isEnabled() ? Theme::disabled : Theme::onPrimary));
    // A style sheet does not look at a changed dynamic property again by itself; polishing anew
    // applies the new variant.
    style()->unpolish(this);
    style()->polish(this);
}

void FloatingActionButton::setLabel(const QString &label)
{
    setText(label);
    place();
}

bool FloatingActionButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        place();
    // The event is only observed and still reaches the host.
    return QPushButton::eventFilter(watched, event);
}

void FloatingActionButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::EnabledChange)
        place();
}

void FloatingActionButton::place()
{
    const auto *host = parentWidget();
    if (!host)
        return;
    // The size has to be settled first, since the position depends on it. In a host 400 wide, a
    // button of 120 lands at x = 400 - 120 - 16 = 264, or at 16 from right to left.
    adjustSize();
    constexpr int margin = 16;
    const int x = host->layoutDirection() == Qt::RightToLeft ? margin : host->width() - width() - margin;
    move(x, host->height() - height() - margin);
    raise();
}

} // namespace orvella::ui
