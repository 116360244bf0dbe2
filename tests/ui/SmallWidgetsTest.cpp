#include "ui/Chip.h"
#include "ui/SegmentButton.h"
#include "ui/SegmentedToggle.h"
#include "ui/ShimmerPlaceholder.h"
#include "ui/TimePicker.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace orvella::ui;

namespace {

QAbstractButton *segment(SegmentedToggle &toggle, int index)
{
    return toggle.findChild<QAbstractButton *>(QStringLiteral("segment%1").arg(index));
}

TEST(SegmentedToggleTest, EveryClickIsReportedAndTheOwnerMovesTheSelection)
{
    SegmentedToggle toggle;
    toggle.setSegments({QStringLiteral("View"), QStringLiteral("Edit")});
    toggle.setSelectedIndex(0);
    toggle.show();
    QSignalSpy chosen(&toggle, &SegmentedToggle::segmentChosen);

    QTest::mouseClick(segment(toggle, 1), Qt::LeftButton);
    QTest::mouseClick(segment(toggle, 1), Qt::LeftButton);
    QTest::mouseClick(segment(toggle, 0), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 3) << "the already selected segment is reported too";
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
    EXPECT_EQ(chosen.at(1).at(0).toInt(), 1);
    EXPECT_EQ(chosen.at(2).at(0).toInt(), 0);
    EXPECT_EQ(toggle.selectedIndex(), 0) << "a click alone does not move the selection";

    toggle.setSelectedIndex(1);
    EXPECT_TRUE(static_cast<SegmentButton *>(segment(toggle, 1))->isSelected());
    EXPECT_FALSE(static_cast<SegmentButton *>(segment(toggle, 0))->isSelected());

    // A language change renames the segments and keeps the state.
    QAbstractButton *const before = segment(toggle, 1);
    toggle.setSegments({QStringLiteral("عرض"), QStringLiteral("تعديل")});
    EXPECT_EQ(segment(toggle, 1), before);
    EXPECT_EQ(segment(toggle, 1)->text(), QStringLiteral("تعديل"));
    EXPECT_EQ(toggle.selectedIndex(), 1);
}

TEST(SegmentedToggleTest, SegmentsRunFromTheStartEdge)
{
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SegmentedToggle toggle;
        toggle.setLayoutDirection(direction);
        toggle.setSegments({QStringLiteral("View"), QStringLiteral("Edit")});
        toggle.resize(240, 40);
        toggle.show();
        QCoreApplication::processEvents();
        if (direction == Qt::LeftToRight)
            EXPECT_LT(segment(toggle, 0)->x(), segment(toggle, 1)->x());
        else
            EXPECT_GT(segment(toggle, 0)->x(), segment(toggle, 1)->x());
    }
}

TEST(TimePickerTest, FollowsTheLocalesClockAndAnswersTheTimeShown)
{
    const struct {
        QLocale locale;
        QTime initial;
        bool hasPeriod;
        QString hourShown;
        QString minuteShown;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(22, 5), true, QStringLiteral("10"),
         QStringLiteral("05")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(0, 30), true, QStringLiteral("12"),
         QStringLiteral("30")},
        {QLocale(QLocale::German, QLocale::Germany), QTime(7, 5), false, QStringLiteral("07"),
         QStringLiteral("05")},
        {QLocale(QLocale::Arabic, QLocale::Iraq), QTime(19, 0), true, QStringLiteral("٠٧"),
         QStringLiteral("٠٠")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        TimePicker picker(
            {QStringLiteral("Time"), c.initial, c.locale, QStringLiteral("OK"), QStringLiteral("Cancel")},
            nullptr);
        auto *hour = picker.findChild<QSpinBox *>(QStringLiteral("hourField"));
        auto *minute = picker.findChild<QSpinBox *>(QStringLiteral("minuteField"));
        EXPECT_EQ(picker.findChild<QComboBox *>(QStringLiteral("periodField")) != nullptr, c.hasPeriod);
        EXPECT_EQ(hour->text(), c.hourShown);
        EXPECT_EQ(minute->text(), c.minuteShown);
        EXPECT_EQ(picker.time(), c.initial);
    }
}

TEST(ChipTest, DeleteButtonAndSelection)
{
    Chip chip(QStringLiteral("Mathematics"));
    chip.show();
    auto *const deleteButton = chip.findChild<QToolButton *>(QStringLiteral("chipDeleteButton"));
    ASSERT_NE(deleteButton, nullptr);
    EXPECT_FALSE(deleteButton->isVisible()) << "deletable only on request";

    chip.setDeletable(true);
    QSignalSpy deleted(&chip, &Chip::deleteRequested);
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_EQ(deleted.size(), 1);

    QSignalSpy clicked(&chip, &Chip::clicked);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(4, chip.height() / 2));
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_FALSE(chip.isSelected()) << "not selectable unless asked";
    chip.setSelectable(true);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(4, chip.height() / 2));
    EXPECT_TRUE(chip.isSelected());
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(4, chip.height() / 2));
    EXPECT_FALSE(chip.isSelected());
}

TEST(ShimmerPlaceholderTest, SweepsOnlyWhileShown)
{
    ShimmerPlaceholder shimmer;
    shimmer.resize(200, 60);
    EXPECT_FALSE(shimmer.isAnimating());
    shimmer.show();
    EXPECT_TRUE(shimmer.isAnimating());
    const QImage early = shimmer.grab().toImage();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shimmer.grab().toImage() != early; }, 3000))
        << "the highlight moves";
    shimmer.hide();
    EXPECT_FALSE(shimmer.isAnimating());
}

} // namespace
