/*
 * Checks evaluateChatLock, which decides from a school's settings and a given time whether chat is
 * locked and what the user is told. The tests build a settings map with schedule(), fix the clock
 * with localAt() and compare the returned state. A table covers the time windows and damaged
 * settings in English, and a second test covers the wording and time format in other languages.
 * Settings that cannot be used leave chat open, and some of them also log an error.
 */
#include "core/state/ChatLock.h"

#include "core/log/LogCapture.h"
#include "core/model/DataModel.h"
#include "core/state/CoreTexts.h"

#include <gtest/gtest.h>

namespace orvella::core::test {
namespace {

using cloud::Value;
using cloud::ValueMap;
namespace field = model::field;

// Ends in a space because the rows append the formatted enable time directly.
const QString lockedPrefix = QStringLiteral("School has disabled this feature until ");

// Tells a missing field from a null one: std::nullopt leaves the key out, while Value() stores a
// null under it.
ValueMap schedule(const Value &enabled, const std::optional<Value> &disable,
                  const std::optional<Value> &enable)
{
    ValueMap settings{{field::isScheduledChatLockEnabled, enabled}};
    if (disable)
        settings.insert(field::chatDisableTime, *disable);
    if (enable)
        settings.insert(field::chatEnableTime, *enable);
    return settings;
}

// Shorthand for the usual case, with the switch on and both times given as text. Rows that need a
// different switch or an odd value call the longer form.
ValueMap schedule(const QString &disable, const QString &enable)
{
    return schedule(true, Value(disable), Value(enable));
}

// Uses one fixed day, so results do not depend on when the tests run. The pattern wants a
// two-digit hour, hence "09:30" even in the row about single-digit settings.
QDateTime localAt(const QString &hhmm)
{
    return QDateTime(QDate(2026, 1, 15), QTime::fromString(hhmm, QStringLiteral("HH:mm")));
}

struct Case {
    const char *name;
    ValueMap settings;
    QString now;
    QString expectedMessage; // empty: not locked
    // Defaults to false, so only the rows that expect a log entry have to say so.
    bool logsParseError = false;
};

// The current time is passed in, so each edge of a window can be hit to the minute.
TEST(ChatLockTest, ScheduleTable)
{
    // The lock starts at the disable time and ends before the enable time. A window may cross
    // midnight: from 22:00 to 07:00, both 23:30 and 06:59 are locked, but 07:00 and 12:00 are not.
    // With 10:00 for both times nothing is locked, neither at 10:00 nor before or after it. The
    // switch has to be a real true; the text "true" does not count.
    const QList<Case> cases{
        {"overnight, late evening", schedule(QStringLiteral("22:00"), QStringLiteral("07:00")),
         QStringLiteral("23:30"), lockedPrefix + QStringLiteral("7:00 AM")},
        {"overnight, early morning", schedule(QStringLiteral("22:00"), QStringLiteral("07:00")),
         QStringLiteral("06:59"), lockedPrefix + QStringLiteral("7:00 AM")},
        {"overnight, at enable time",
         schedule(QStringLiteral("22:00"), QStringLiteral("07:00")),
         QStringLiteral("07:00"),
         {}},
        {"overnight, midday",
         schedule(QStringLiteral("22:00"), QStringLiteral("07:00")),
         QStringLiteral("12:00"),
         {}},
        {"daytime, inside", schedule(QStringLiteral("13:00"), QStringLiteral("15:00")),
         QStringLiteral("14:00"), lockedPrefix + QStringLiteral("3:00 PM")},
        {"daytime, after",
         schedule(QStringLiteral("13:00"), QStringLiteral("15:00")),
         QStringLiteral("15:30"),
         {}},
        {"daytime, before",
         schedule(QStringLiteral("13:00"), QStringLiteral("15:00")),
         QStringLiteral("12:59"),
         {}},
        {"single-digit hour", schedule(QStringLiteral("9:05"), QStringLiteral("9:45")),
         QStringLiteral("09:30"), lockedPrefix + QStringLiteral("9:45 AM")},
        {"equal times, at them",
         schedule(QStringLiteral("10:00"), QStringLiteral("10:00")),
         QStringLiteral("10:00"),
         {}},
        {"equal times, before",
         schedule(QStringLiteral("10:00"), QStringLiteral("10:00")),
         QStringLiteral("09:00"),
         {}},
        {"equal times, after",
         schedule(QStringLiteral("10:00"), QStringLiteral("10:00")),
         QStringLiteral("23:00"),
         {}},
        {"schedule off",
         schedule(false, Value(QStringLiteral("13:00")), Value(QStringLiteral("15:00"))),
         QStringLiteral("14:00"),
         {}},
        {"switch as text",
         schedule(Value(QStringLiteral("true")), Value(QStringLiteral("13:00")),
                  Value(QStringLiteral("15:00"))),
         QStringLiteral("14:00"),
         {}},
        {"no switch",
         ValueMap{{field::chatDisableTime, QStringLiteral("13:00")},
                  {field::chatEnableTime, QStringLiteral("15:00")}},
         QStringLiteral("14:00"),
         {}},
        {"enable time missing",
         schedule(true, Value(QStringLiteral("13:00")), std::nullopt),
         QStringLiteral("14:00"),
         {}},
        {"disable time null",
         schedule(true, Value(), Value(QStringLiteral("15:00"))),
         QStringLiteral("14:00"),
         {}},
        {"hour out of range",
         schedule(QStringLiteral("25:00"), QStringLiteral("07:00")),
         QStringLiteral("23:30"),
         {},
         true},
        {"not a time",
         schedule(QStringLiteral("13:00"), QStringLiteral("3pm")),
         QStringLiteral("14:00"),
         {},
         true},
        {"empty text",
         schedule(QStringLiteral(""), QStringLiteral("15:00")),
         QStringLiteral("14:00"),
         {},
         true},
        {"a number",
         schedule(true, Value(1300), Value(QStringLiteral("15:00"))),
         QStringLiteral("14:00"),
         {},
         true},
    };
    const AppLocalizations english = AppLocalizations::load(QStringLiteral("en"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opened for each row, so an error logged by one row is not counted for the next.
        log::LogCapture capture;
        const ChatLockState state = evaluateChatLock(c.settings, localAt(c.now), english);
        // The locked flag and the message must agree: a message exactly when locked, an empty one
        // otherwise.
        EXPECT_EQ(state.locked, !c.expectedMessage.isEmpty());
        EXPECT_EQ(state.message, c.expectedMessage);
        const bool logged = capture.contains(QStringLiteral("Error parsing lock times in UserProvider: "));
        // A missing or null time counts as no schedule and stays quiet. A time that is present but
        // unreadable, such as "25:00", "3pm", an empty text or the number 1300, is logged. On a
        // mismatch the captured lines are printed.
        EXPECT_EQ(logged, c.logsParseError) << capture.lines().join(u'\n').toStdString();
    }
}

// Both the sentence and the time inside it have to follow the language.
TEST(ChatLockTest, MessageFollowsTheLanguage)
{
    // From 22:00 to 19:00 the window crosses midnight and covers most of the day, so 12:00 is
    // locked. An evening enable time also brings the afternoon marker into the message.
    const ValueMap settings = schedule(QStringLiteral("22:00"), QStringLiteral("19:00"));
    const QDateTime now = localAt(QStringLiteral("12:00"));

    // Kurdish has no formatting data of its own and formats times as en_US.
    const ChatLockState kurdish =
        evaluateChatLock(settings, now, AppLocalizations::load(QStringLiteral("ku")));
    // Only the sentence is Kurdish; the time keeps its English form.
    EXPECT_EQ(kurdish.message, QString::fromUtf8(texts::chatLockedUntil.ku).arg(QStringLiteral("7:00 PM")));

    const AppLocalizations arabic = AppLocalizations::load(QStringLiteral("ar"));
    const ChatLockState inArabic = evaluateChatLock(settings, now, arabic);
    EXPECT_TRUE(inArabic.locked);
    // The expected time is formatted with the Arabic locale instead of being written out, because
    // its digits and day markers come from Qt's locale data.
    EXPECT_EQ(inArabic.message,
              QString::fromUtf8(texts::chatLockedUntil.ar)
                  .arg(arabic.formattingLocale().toString(QTime(19, 0), QLocale::ShortFormat)));
    EXPECT_NE(inArabic.message, kurdish.message);
}

// Goes through texts::all, so a text is covered once it is listed there.
TEST(ChatLockTest, TextsHaveEveryLanguage)
{
    for (const LocalizedText *text : texts::all) {
        SCOPED_TRACE(text->key);
        // EXPECT_STRNE compares the characters; a plain inequality on these pointers would compare
        // addresses.
        EXPECT_STRNE(text->ku, "");
        EXPECT_STRNE(text->en, "");
        EXPECT_STRNE(text->ar, "");
    }
}

} // namespace
} // namespace orvella::core::test
