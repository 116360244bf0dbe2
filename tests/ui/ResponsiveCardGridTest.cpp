/*
 * Checks how a scrolling grid arranges cards for its width: four or two columns of cards with a
 * fixed shape, or one column in which cards keep their own heights. Each test sets the cards,
 * sizes and shows the grid, then processes events so that the layout is done before geometry is
 * read. Widths on both sides of each breakpoint are used, and a right-to-left case checks the
 * column order.
 */
#include "ui/ResponsiveCardGrid.h"

#include <QFrame>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace orvella::ui;

namespace {

QList<QWidget *> nineCards()
{
    QList<QWidget *> cards;
    for (int i = 0; i < 9; ++i) {
        auto *const card = new QFrame;
        card->setObjectName(QStringLiteral("card%1").arg(i));
        // Heights run from 120 to 200, all different, so the single-column test can tell that each
        // card kept its own.
        card->setMinimumHeight(120 + 10 * i);
        cards.append(card);
    }
    return cards;
}

TEST(ResponsiveCardGridTest, ColumnsAndShapeFollowTheWidth)
{
    // The pairs 1201/1200 and 901/900 sit on either side of a breakpoint, each upper limit
    // belonging to the narrower layout. 601 is the narrowest width with two columns; 600 is
    // covered by the next test.
    const struct {
        int width;
        int columns;
        double ratio;
    } cases[] = {
        {1300, 4, 1.2}, {1201, 4, 1.2}, {1200, 4, 1.1}, {1000, 4, 1.1},
        {901, 4, 1.1},  {900, 2, 1.3},  {700, 2, 1.3},  {601, 2, 1.3},
    };
    for (const auto &c : cases) {
        ResponsiveCardGrid grid;
        grid.setCards(nineCards());
        // Tall enough for all rows, so no scroll bar takes width from the columns.
        grid.resize(c.width, 3000);
        grid.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.columnCount(), c.columns) << c.width;
        const QList<QWidget *> cards = grid.cards();
        const QRect first = cards.at(0)->geometry();
        // Sizes are whole pixels, so the ratio is only met approximately.
        EXPECT_NEAR(static_cast<double>(first.width()) / first.height(), c.ratio, 0.02) << c.width;
        // One row of `columns` cards, 16 px apart, spanning the width.
        const QRect lastInRow = cards.at(c.columns - 1)->geometry();
        EXPECT_EQ(lastInRow.top(), first.top()) << c.width;
        // Dividing into whole pixels can leave a few over. With 1201 px, (1201 - 48) / 4 gives
        // 288, and four cards plus three gaps end at 1200.
        EXPECT_NEAR(lastInRow.right() + 1, grid.viewport()->width(), c.columns) << c.width;
        EXPECT_EQ(cards.at(1)->x() - first.right() - 1, ResponsiveCardGrid::spacing) << c.width;
        EXPECT_EQ(cards.at(c.columns)->y(), first.bottom() + 1 + ResponsiveCardGrid::spacing) << c.width;
    }
}

TEST(ResponsiveCardGridTest, NarrowWidthsStackFullWidthCardsInAScrollingColumn)
{
    for (const int width : {600, 500}) {
        ResponsiveCardGrid grid;
        grid.setCards(nineCards());
        grid.resize(width, 500);
        grid.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.columnCount(), 1) << width;
        const QList<QWidget *> cards = grid.cards();
        for (qsizetype i = 0; i < cards.size(); ++i) {
            // Compared with the viewport and not the grid, because the scroll bar may take part of
            // the width.
            EXPECT_EQ(cards[i]->width(), grid.viewport()->width()) << i;
            EXPECT_EQ(cards[i]->height(), 120 + 10 * i) << "a card keeps its own height";
            if (i > 0) {
                EXPECT_EQ(cards[i]->y(), cards[i - 1]->geometry().bottom() + 1 + 16) << i;
            }
        }
        // The content ends 30 px below the last card: 1440 of card heights, 8 gaps of 16 and 30
        // make 1598, far above the 500 available.
        EXPECT_EQ(grid.contentHeight(), cards.last()->geometry().bottom() + 1 + 30);
        EXPECT_TRUE(grid.verticalScrollBar()->isVisible()) << "taller than the grid, so it scrolls";
    }
}

TEST(ResponsiveCardGridTest, RelaysOutWhenResized)
{
    ResponsiveCardGrid grid;
    grid.setCards(nineCards());
    grid.resize(1300, 2000);
    grid.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(grid.columnCount(), 4);
    grid.resize(700, 2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.cards().at(2)->x(), 0) << "the third card starts the second row";
    grid.resize(500, 2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.columnCount(), 1);
}

TEST(ResponsiveCardGridTest, FirstColumnIsAtTheStartEdge)
{
    ResponsiveCardGrid grid;
    grid.setLayoutDirection(Qt::RightToLeft);
    grid.setCards(nineCards());
    grid.resize(1000, 2000);
    grid.show();
    QCoreApplication::processEvents();
    const QList<QWidget *> cards = grid.cards();
    // Right to left, the first card lies to the right of the second.
    EXPECT_GT(cards.at(0)->x(), cards.at(1)->x());
    EXPECT_NEAR(cards.at(0)->geometry().right() + 1, grid.viewport()->width(), 4);
}

} // namespace
