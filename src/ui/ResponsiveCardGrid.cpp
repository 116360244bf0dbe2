/*
 * Places card widgets as a grid or a single column inside a scroll area. relayout() does all the
 * placing, and new cards, a resize of the grid or its viewport and a card's layout request lead to
 * it. It picks the arrangement from the outer width, computes each rectangle itself without a Qt
 * layout, and sizes the content widget to match. Cards are held through guarded pointers, so one
 * deleted elsewhere drops out at the next pass.
 */
#include "ResponsiveCardGrid.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace orvella::ui {

ResponsiveCardGrid::Arrangement ResponsiveCardGrid::arrangementFor(int availableWidth)
{
    // Tested from the widest down with strict comparisons: exactly 1200 gives ratio 1.1, and
    // exactly 600 gives one column.
    if (availableWidth > 1200)
        return {4, 1.2};
    if (availableWidth > 900)
        return {4, 1.1};
    if (availableWidth > 600)
        return {2, 1.3};
    return {1, 0};
}

ResponsiveCardGrid::ResponsiveCardGrid(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setObjectName(QStringLiteral("cardGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout() sets the content's size itself; a resizable widget would be sized by the scroll
    // area instead.
    setWidgetResizable(false);
    m_content->setObjectName(QStringLiteral("cardGridContent"));
    // Cards cast shadows; leave the page background visible around them.
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(m_content);
    viewport()->installEventFilter(this);
}

void ResponsiveCardGrid::setCards(const QList<QWidget *> &cards)
{
    for (const QPointer<QWidget> &old : std::as_const(m_cards)) {
        // A card in both the old and the new list survives. The others are deleted from the event
        // loop, so a card's own handler may lead to its removal.
        if (old && !cards.contains(old.data()))
            old->deleteLater();
    }
    m_cards.clear();
    for (QWidget *const card : cards) {
        card->setParent(m_content);
        // On a card that was kept this does not double the filter; Qt holds one entry per filter
        // object.
        card->installEventFilter(this);
        // setParent() hides a widget, so each card is shown again.
        card->show();
        m_cards.append(card);
    }
    relayout();
}

QList<QWidget *> ResponsiveCardGrid::cards() const
{
    QList<QWidget *> result;
    for (const QPointer<QWidget> &card : m_cards) {
        if (card)
            result.append(card.data());
    }
    return result;
}

int ResponsiveCardGrid::contentHeight() const
{
    return m_content->height();
}

void ResponsiveCardGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

bool ResponsiveCardGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport narrows when the scroll bar appears; a card in the list may change its
    // preferred height when its content changes.
    if ((watched == viewport() && event->type() == QEvent::Resize) ||
        (watched != viewport() && event->type() == QEvent::LayoutRequest))
        relayout();
    // The base class watches the content widget through this same filter to update its scroll
    // bars, so events must be passed on.
    return QScrollArea::eventFilter(watched, event);
}

void ResponsiveCardGrid::relayout()
{
    // Setting geometry below can send resize events straight back here through eventFilter(); the
    // flag ends such nested calls at once.
    if (m_relayingOut)
        return;
    m_relayingOut = true;
    // The breakpoints look at the width the grid was given; cards fill what the viewport leaves.
    m_arrangement = arrangementFor(width());
    const int available = std::max(0, viewport()->width());
    const QList<QWidget *> placed = cards();
    int bottom = 0;
    if (m_arrangement.columns == 1) {
        int y = 0;
        for (QWidget *const card : placed) {
            const int height =
                card->hasHeightForWidth() ? card->heightForWidth(available) : card->sizeHint().height();
            // A card is not squeezed below either of its minimum heights, even if its preferred
            // height is smaller.
            const int clamped = std::max({height, card->minimumSizeHint().height(), card->minimumHeight()});
            card->setGeometry(0, y, available, clamped);
            y += clamped + spacing;
        }
        // y holds one spacing too many after the last card, which gives way to the end space: two
        // cards 100 high leave y at 232 and the bottom at 246.
        bottom = placed.isEmpty() ? 0 : y - spacing + listEndSpace;
    } else {
        const int columns = m_arrangement.columns;
        // 1000 pixels in 4 columns give (1000 - 48) / 4 = 238, and at ratio 1.1 a height of 216.
        // Pixels lost in the division stay free at the end edge.
        const int cellWidth = std::max(0, (available - (columns - 1) * spacing) / columns);
        const int cellHeight = static_cast<int>(std::lround(cellWidth / m_arrangement.aspectRatio));
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const int row = static_cast<int>(i) / columns;
            const int column = static_cast<int>(i) % columns;
            const QRect logical(column * (cellWidth + spacing), row * (cellHeight + spacing), cellWidth,
                                cellHeight);
            // Columns run from the start edge, so the first card sits at the right in Arabic.
            placed[i]->setGeometry(QStyle::visualRect(layoutDirection(), QRect(0, 0, available, 1), logical));
        }
        // Rounds up: 5 cards in 4 columns give (5 + 3) / 4 = 2 rows. No cards give 0, handled
        // apart since the formula would end at minus one spacing.
        const int rows = static_cast<int>((placed.size() + columns - 1) / columns);
        bottom = rows == 0 ? 0 : rows * cellHeight + (rows - 1) * spacing;
    }
    m_content->resize(available, bottom);
    m_relayingOut = false;
}

} // namespace orvella::ui
