/*
 * Exercises a vertical rail of checkable destinations of which one is selected. A click selects a
 * destination and emits a signal with its index, while selecting from code changes the state
 * silently. The tests reach the buttons by object name, compare the rail's index with each
 * button's checked state, and sample grabbed pixels for the selection pill and the divider in both
 * layout directions.
 */
#include "ui/NavigationRail.h"

#include "ui/Icons.h"
#include "ui/RailDestinationButton.h"
#include "ui/Theme.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvella::ui;

namespace {

QList<NavigationRail::Destination> eightDestinations()
{
    const QList<QPair<IconName, IconName>> icons{
        {IconName::Dashboard, IconName::DashboardFilled}, {IconName::Class, IconName::ClassFilled},
        {IconName::People, IconName::PeopleFilled},       {IconName::School, IconName::SchoolFilled},
        {IconName::Payment, IconName::PaymentFilled},     {IconName::Settings, IconName::SettingsFilled},
        {IconName::Calendar, IconName::CalendarFilled},   {IconName::Print, IconName::PrintFilled},
    };
    QList<NavigationRail::Destination> destinations;
    for (qsizetype i = 0; i < icons.size(); ++i)
        destinations.append(
            {Icons::icon(icons[i].first), Icons::icon(icons[i].second), QStringLiteral("Section %1").arg(i)});
    return destinations;
}

// Finds a button by the index in its object name. The result is null for an index without a
// button, and callers use it unchecked, so they must stay within the destinations that were set.
RailDestinationButton *destination(NavigationRail &rail, int index)
{
    return rail.findChild<RailDestinationButton *>(QStringLiteral("railDestination%1").arg(index));
}

TEST(NavigationRailTest, ClickSelectsAndReportsEvenTheSelectedDestination)
{
    NavigationRail rail;
    rail.resize(80, 700);
    rail.setDestinations(eightDestinations());
    rail.show();
    // Setting the destinations selects the first one without any click.
    EXPECT_EQ(rail.selectedIndex(), 0);
    QSignalSpy selected(&rail, &NavigationRail::destinationSelected);

    QTest::mouseClick(destination(rail, 3), Qt::LeftButton);
    EXPECT_EQ(rail.selectedIndex(), 3);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 3);
    for (int i = 0; i < rail.count(); ++i)
        EXPECT_EQ(destination(rail, i)->isChecked(), i == 3) << i;

    // Clicking the selected destination again has to emit once more, raising the count to 2, while
    // the button stays checked.
    QTest::mouseClick(destination(rail, 3), Qt::LeftButton);
    EXPECT_EQ(selected.size(), 2);
    EXPECT_TRUE(destination(rail, 3)->isChecked()) << "a second click does not unselect";

    rail.setSelectedIndex(5);
    EXPECT_EQ(selected.size(), 2) << "only the user's choice is reported";
    EXPECT_TRUE(destination(rail, 5)->isChecked());
    EXPECT_FALSE(destination(rail, 3)->isChecked());
}

TEST(NavigationRailTest, NewLabelsKeepTheSelection)
{
    NavigationRail rail;
    rail.setDestinations(eightDestinations());
    // Selects something other than the default 0, so that a reset caused by the new labels would
    // be noticed.
    rail.setSelectedIndex(2);
    QStringList arabic;
    for (int i = 0; i < 8; ++i)
        arabic.append(QStringLiteral("قسم %1").arg(i));
    rail.setLabels(arabic);
    EXPECT_EQ(rail.labels(), arabic);
    // Checks a button too, since labels() alone would not show that the new text reached the
    // screen.
    EXPECT_EQ(destination(rail, 7)->text(), arabic.at(7));
    EXPECT_EQ(rail.selectedIndex(), 2);
}

TEST(NavigationRailTest, SelectedDestinationSitsOnAPrimaryPill)
{
    NavigationRail rail;
    rail.resize(80, 700);
    rail.setDestinations(eightDestinations());
    rail.setSelectedIndex(1);
    rail.show();
    // Inside the pill's rounded end, clear of the centred icon.
    const auto pillPixel = [&](int index) {
        RailDestinationButton *const button = destination(rail, index);
        // The pill is given in the button's own coordinates, which are used directly as pixel
        // positions in its grabbed image.
        const QRect pill = button->pillRect();
        return button->grab().toImage().pixelColor(pill.left() + 12, pill.center().y());
    };
    EXPECT_EQ(pillPixel(1), Theme::primary);
    // Destination 0 is the default selection, so this also shows that the pill has moved and is
    // not drawn on every button.
    EXPECT_NE(pillPixel(0), Theme::primary);
}

TEST(NavigationRailTest, DividerRunsAlongTheEndEdgeInBothDirections)
{
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        NavigationRail rail;
        rail.setLayoutDirection(direction);
        rail.resize(80, 600);
        rail.setDestinations(eightDestinations());
        rail.show();
        const QImage image = rail.grab().toImage();
        // For an image 80 px wide, left to right gives end = 79 and start = 0; right to left swaps
        // them.
        const int end = direction == Qt::LeftToRight ? image.width() - 1 : 0;
        const int start = image.width() - 1 - end;
        // Sampled 5 px above the bottom edge, so the divider has to reach down the rail and not
        // stop at the last destination.
        EXPECT_EQ(image.pixelColor(end, image.height() - 5), Theme::outline) << direction;
        EXPECT_EQ(image.pixelColor(start, image.height() - 5), Theme::surface) << direction;
    }
}

} // namespace
