/*
 * Pins a label's text to the leading edge of its layout and, separately, grows a window to the
 * height its layout asks for. The alignment is set on the call and again by an event filter, owned
 * by the label, whenever the label's direction changes.
 */
#include "LayoutAlignment.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace orvella::ui {

namespace {

void apply(QLabel *label)
{
    const Qt::Alignment side = label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // AlignAbsolute stops Qt from swapping left and right in a right-to-left layout, which would
    // undo the side just chosen.
    label->setAlignment(Qt::AlignAbsolute | side | (label->alignment() & Qt::AlignVertical_Mask));
}

class DirectionFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            apply(static_cast<QLabel *>(watched));
        return false;
    }
};

} // namespace

void alignWithLayout(QLabel *label, Qt::Alignment vertical)
{
    label->setAlignment(vertical);
    apply(label);
    label->installEventFilter(new DirectionFollower(label));
}

void fitHeightToContent(QWidget *window)
{
    QLayout *layout = window->layout();
    if (!layout)
        return;
    layout->activate();
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(window->width())
                                                   : layout->totalSizeHint().height();
    if (needed > window->height())
        window->resize(window->width(), needed);
}

} // namespace orvella::ui
