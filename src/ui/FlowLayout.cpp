/*
 * Places items line by line at their preferred size and reports the height this takes for a given
 * width. One routine, arrange(), serves both measuring and placing, so the height announced to the
 * parent layout matches the lines drawn later. The layout owns its items until takeAt() hands one
 * over.
 */
#include "FlowLayout.h"

#include <QWidget>

namespace orvella::ui {

FlowLayout::FlowLayout(QWidget *parent, int spacing, int lineSpacing)
    : QLayout(parent), m_gap(spacing), m_lineGap(lineSpacing < 0 ? spacing : lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop. Deleting a widget's item
    // leaves the widget itself to its parent.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    // Wide enough for the widest item alone; the height for several lines comes from
    // heightForWidth().
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rightToLeft = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        const QSize size = item->sizeHint();
        // Checking x > 0 lets an item wider than the area stay on its line instead of leaving an
        // empty one above. With width 100, gap 8 and three items of 40, the second ends at 88 and
        // the third would end at 136, so it wraps.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y += lineHeight + m_lineGap;
            lineHeight = 0;
        }
        if (apply) {
            // QRect::right() is the last pixel inside, hence the + 1 to get the true edge.
            const int left = rightToLeft ? area.right() + 1 - x - size.width() : area.left() + x;
            item->setGeometry(QRect(QPoint(left, area.top() + y), size));
        }
        x += size.width() + m_gap;
        lineHeight = std::max(lineHeight, size.height());
    }
    const QMargins margins = contentsMargins();
    return y + lineHeight + margins.top() + margins.bottom();
}

} // namespace orvella::ui
