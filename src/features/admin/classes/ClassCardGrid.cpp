/*
 * Places the cards by hand on a content widget inside a scroll area, without a layout. Setting new
 * cards or resizing the view recomputes columns, cell size and content height together.
 */
#include "ClassCardGrid.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <cmath>

namespace orvella::features::admin::classes {

ClassCardGrid::ClassCardGrid(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setObjectName(QStringLiteral("classGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    m_content->setObjectName(QStringLiteral("classGridContent"));
    setWidget(m_content);
}

void ClassCardGrid::setCards(const QList<QWidget *> &cards)
{
    // The old cards are deleted at once, so this must not be called from a signal handler of one
    // of them. A card destroyed elsewhere has left a null pointer, which delete ignores.
    for (const QPointer<QWidget> &card : std::as_const(m_cards))
        delete card.data();
    m_cards.clear();
    for (QWidget *card : cards) {
        card->setParent(m_content);
        // Changing the parent hides a widget, so each card must be shown again.
        card->show();
        m_cards.append(card);
    }
    relayout();
}

void ClassCardGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void ClassCardGrid::relayout()
{
    const int width = std::max(1, viewport()->width() - 2 * spacing);
    // Viewport 1024 gives width 1000, ceil(1000 / 412) = 3 columns, cells 325 wide and 135 high.
    m_columns = std::max(1, static_cast<int>(std::ceil(double(width) / (maxCellWidth + spacing))));
    const int cellWidth = (width - (m_columns - 1) * spacing) / m_columns;
    const int cellHeight = static_cast<int>(cellWidth / aspectRatio);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    int index = 0;
    for (const QPointer<QWidget> &card : std::as_const(m_cards)) {
        if (!card)
            continue;
        const int column = index % m_columns;
        const int row = index / m_columns;
        const int offset = column * (cellWidth + spacing);
        // Right to left, column 0 starts at 12 + 1000 - 0 - 325 = 687.
        const int x = rightToLeft ? spacing + width - offset - cellWidth : spacing + offset;
        card->setGeometry(x, spacing + row * (cellHeight + spacing), cellWidth, cellHeight);
        ++index;
    }
    const int rows = (index + m_columns - 1) / m_columns;
    // Four cards in three columns make two rows: 12 + 270 + 12 + 80 = 374.
    const int height = spacing + rows * cellHeight + std::max(0, rows - 1) * spacing + endSpace;
    m_content->resize(viewport()->width(), height);
}

} // namespace orvella::features::admin::classes
