/*
 * Tests the transient message bar that each window gets on its first message. showMessage()
 * accepts any widget, finds the bar of that widget's window and shows the text or queues it behind
 * the current one; each message ends after its own duration, hides or makes way for the next, and
 * is signalled at both points. The fixture shortens time through a static scale and builds a
 * window with a nested label, so that lookups from inner widgets are covered too. The remaining
 * tests check colours, placement, stacking, clearing and mirroring.
 */
#include "ui/MessageBar.h"

#include "ui/Theme.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace orvella::ui;
using namespace std::chrono_literals;

namespace {

class MessageBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1 s of message time lasts 10 ms here.
        MessageBar::setTimeScale(0.01);
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        auto *const layout = new QVBoxLayout(window.get());
        inner = new QLabel(QStringLiteral("page"));
        layout->addWidget(inner);
        window->show();
    }
    // The scale is static, so it would otherwise speed up messages in later tests.
    void TearDown() override { MessageBar::setTimeScale(1.0); }

    // A pixel of the bar's background, away from its icon and text and from its rounded corners.
    static QColor backgroundPixel(MessageBar *bar)
    {
        const QImage image = bar->grab().toImage();
        // Samples near the end edge, opposite the icon: in a bar 568 px wide that is x = 556 left
        // to right and x = 12 right to left.
        const int x = bar->isRightToLeft() ? 12 : image.width() - 12;
        return image.pixelColor(x, image.height() / 2);
    }

    std::unique_ptr<QWidget> window;
    QLabel *inner = nullptr;
};

TEST_F(MessageBarTest, ShowsMessagesOneAtATimeInOrderEachForItsOwnDuration)
{
    // Looking a bar up does not create one; it is null until the first message.
    EXPECT_EQ(MessageBar::of(inner), nullptr);
    QElapsedTimer clock;
    clock.start();
    showMessage(inner, QStringLiteral("first"), MessageKind::Success);
    // Sent through the window itself while the others go through the label, which shows that both
    // lead to the same queue.
    showMessage(window.get(), QStringLiteral("second"), MessageKind::Failure, 10s);
    showMessage(inner, QStringLiteral("third"), MessageKind::Removal, 15s);

    MessageBar *const bar = MessageBar::of(inner);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(MessageBar::of(window.get()), bar) << "one bar per window";
    EXPECT_EQ(bar->currentText(), QStringLiteral("first"));
    EXPECT_EQ(bar->currentKind(), MessageKind::Success);
    EXPECT_EQ(bar->currentDuration(), 4s) << "the default duration";
    // pending() counts only waiting messages, not the one on screen.
    EXPECT_EQ(bar->pending(), 2);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("messageBarText"))->text(), QStringLiteral("first"));

    // When each message started and ended, taken as the bar reports it.
    QList<qint64> changes;
    // Connected after the first message has appeared, so its start is not recorded and the first
    // entry is its end.
    QObject::connect(bar, &MessageBar::messageShown, bar, [&] { changes.append(clock.nsecsElapsed()); });
    QObject::connect(bar, &MessageBar::messageFinished, bar, [&] { changes.append(clock.nsecsElapsed()); });
    // The spy is also created after the first message was shown, so the first wait ends with the
    // second message.
    QSignalSpy shown(bar, &MessageBar::messageShown);
    ASSERT_TRUE(shown.wait(2000));
    EXPECT_EQ(bar->currentText(), QStringLiteral("second"));
    EXPECT_EQ(bar->currentKind(), MessageKind::Failure);
    EXPECT_EQ(bar->currentDuration(), 10s);
    EXPECT_EQ(bar->pending(), 1);

    ASSERT_TRUE(shown.wait(3000));
    EXPECT_EQ(bar->currentText(), QStringLiteral("third"));
    EXPECT_EQ(bar->currentDuration(), 15s);
    EXPECT_EQ(bar->pending(), 0);

    QSignalSpy finished(bar, &MessageBar::messageFinished);
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_FALSE(bar->isShowingMessage());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->history(),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));

    // finished/shown pairs for first→second and second→third, then third finished.
    ASSERT_EQ(changes.size(), 5);
    const auto lastedMs = [](qint64 from, qint64 to) { return static_cast<double>(to - from) / 1e6; };
    // 40, 100 and 150 ms at this scale; a precise timer does not end them early.
    EXPECT_GE(lastedMs(0, changes[0]), 39.5);
    // Entries 1 and 2 are the start and end of the second message, 3 and 4 those of the third.
    // There are only lower bounds, half a millisecond below nominal, because a busy machine may
    // stretch a message but nothing should shorten it.
    EXPECT_GE(lastedMs(changes[1], changes[2]), 99.5);
    EXPECT_GE(lastedMs(changes[3], changes[4]), 149.5);
    // Would fail if every message used one shared duration. The first is measured from before it
    // was shown, which only adds to its 40 ms.
    EXPECT_LT(lastedMs(0, changes[0]), lastedMs(changes[1], changes[2]));
}

TEST_F(MessageBarTest, EachKindHasItsOwnColour)
{
    const struct {
        MessageKind kind;
        QColor colour;
    } cases[] = {
        {MessageKind::Success, QColor(0x38, 0x8E, 0x3C)},
        {MessageKind::Failure, QColor(0xD3, 0x2F, 0x2F)},
        {MessageKind::Removal, Theme::removal},
        {MessageKind::Information, Theme::information},
    };
    QList<QRgb> seen;
    for (const auto &c : cases) {
        showMessage(inner, QStringLiteral("x"), c.kind);
        MessageBar *const bar = MessageBar::of(inner);
        EXPECT_EQ(bar->currentColour(), c.colour);
        // currentColour() only reports a value, so a painted pixel is compared as well.
        EXPECT_EQ(backgroundPixel(bar), c.colour) << "drawn in the kind's colour";
        seen.append(c.colour.rgb());
        // Without clearing, the next kind would wait in the queue and the bar would still show
        // this one.
        bar->clear();
    }
    // std::unique only removes neighbouring duplicates, hence the sort before it.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "no two kinds share a colour";
}

TEST_F(MessageBarTest, StaysAtTheBottomAcrossResizesAndAbovePagesAddedLater)
{
    showMessage(inner, QStringLiteral("saved"), MessageKind::Success);
    MessageBar *const bar = MessageBar::of(inner);
    EXPECT_EQ(bar->geometry().left(), 16);
    EXPECT_EQ(bar->width(), 600 - 32);
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the edge: 384 in a
    // window 400 px high, leaving a 16 px margin.
    EXPECT_EQ(bar->geometry().bottom() + 1, 400 - 16);

    window->resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->width(), 900 - 32);
    EXPECT_EQ(bar->geometry().bottom() + 1, 700 - 16);

    // A new child is stacked above its siblings, so the bar has to raise itself to stay visible
    // over this page.
    auto *const laterPage = new QLabel(QStringLiteral("later"), window.get());
    laterPage->setGeometry(window->rect());
    laterPage->show();
    QCoreApplication::processEvents();
    // childAt() passes over widgets that are transparent for mouse events, so it finds the page
    // although the bar lies on top.
    EXPECT_EQ(window->childAt(bar->geometry().center() + QPoint(0, 0)), laterPage)
        << "the bar lets clicks through to the page";
    const QList<QWidget *> children = window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Qt keeps child widgets in stacking order, with the topmost last.
    EXPECT_EQ(children.last(), bar) << "the bar is the topmost child";
}

TEST_F(MessageBarTest, ClearDropsTheCurrentAndQueuedMessages)
{
    showMessage(inner, QStringLiteral("a"), MessageKind::Information);
    showMessage(inner, QStringLiteral("b"), MessageKind::Information);
    MessageBar *const bar = MessageBar::of(inner);
    bar->clear();
    EXPECT_FALSE(bar->isShowingMessage());
    EXPECT_EQ(bar->pending(), 0);
    EXPECT_FALSE(bar->isVisible());
    // A default message lasts 40 ms at this scale, so 100 ms is enough for both to have run out
    // had the queue survived.
    QTest::qWait(100);
    // A message enters the history when it is shown, so "b", dropped while waiting, is absent.
    EXPECT_EQ(bar->history(), QStringList{QStringLiteral("a")}) << "nothing queued comes back";

    showMessage(inner, QStringLiteral("c"), MessageKind::Success);
    EXPECT_EQ(bar->currentText(), QStringLiteral("c"));
}

TEST_F(MessageBarTest, EachWindowHasItsOwnBar)
{
    QWidget other;
    other.resize(300, 200);
    showMessage(inner, QStringLiteral("here"), MessageKind::Success);
    // The other window has no bar yet although one already exists for the first window.
    EXPECT_EQ(MessageBar::of(&other), nullptr);
    showMessage(&other, QStringLiteral("there"), MessageKind::Failure);
    ASSERT_NE(MessageBar::of(&other), nullptr);
    EXPECT_NE(MessageBar::of(&other), MessageBar::of(inner));
    EXPECT_EQ(MessageBar::of(&other)->currentText(), QStringLiteral("there"));
    EXPECT_EQ(MessageBar::of(inner)->currentText(), QStringLiteral("here"));
}

TEST_F(MessageBarTest, MirrorsForRightToLeftLayouts)
{
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        window->setLayoutDirection(direction);
        showMessage(inner, QStringLiteral("message"), MessageKind::Information);
        MessageBar *const bar = MessageBar::of(inner);
        QCoreApplication::processEvents();
        const QWidget *const icon = bar->findChild<QLabel *>(QStringLiteral("messageBarIcon"));
        const QWidget *const text = bar->findChild<QLabel *>(QStringLiteral("messageBarText"));
        if (direction == Qt::LeftToRight)
            EXPECT_LT(icon->x(), text->x()) << "icon at the start (left)";
        else
            EXPECT_GT(icon->x(), text->x()) << "icon at the start (right)";
        EXPECT_EQ(backgroundPixel(bar), Theme::information);
        // Empties the bar so that the next direction's message is shown at once instead of being
        // queued.
        bar->clear();
    }
}

} // namespace
