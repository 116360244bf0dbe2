/*
 * Checks the choice of language and what follows from it: text column, date formatting, layout
 * direction and the isolation of embedded values. The first tests load AppLocalizations directly.
 * The later ones go through LocaleProvider, which reads the stored code after construction and
 * announces it with localeChanged, so they wait for that signal before looking at the locale.
 */
#include "core/device/InMemoryPreferenceStore.h"
#include "core/l10n/AppLocalizations.h"
#include "core/l10n/LocaleProvider.h"

#include <QDate>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvella::core;

namespace {

// The texts are filled in by position: key, Kurdish, English, Arabic. All three differ, so a pick
// from the wrong column is noticed.
constexpr LocalizedText sample{"test.sample", "چوونەژوورەوە", "Login", "تسجيل الدخول"};

// Text and formatting are separate choices, which is why each row names both.
TEST(AppLocalizations, KindsPickTheirColumnAndFormatting)
{
    struct Case {
        const char *language;
        const char *country;
        const char *localeName;
        const char *text;
        const char *formatting;
        Qt::LayoutDirection direction;
    };
    // Of the Kurdish rows only country "CKB" stays in the locale name; "IQ" and no country both
    // give "ku". Kurdish text always goes with en_US formatting here.
    const Case cases[] = {
        {"ku", "CKB", "ku_CKB", sample.ku, "en_US", Qt::RightToLeft},
        {"ku", "IQ", "ku", sample.ku, "en_US", Qt::RightToLeft},
        {"ku", "", "ku", sample.ku, "en_US", Qt::RightToLeft},
        {"ar", "", "ar", sample.ar, "ar", Qt::RightToLeft},
        {"en", "", "en", sample.en, "en", Qt::LeftToRight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + "_" + c.country);
        const auto l10n =
            AppLocalizations::load(QString::fromLatin1(c.language), QString::fromLatin1(c.country));
        EXPECT_EQ(l10n.localeName(), QString::fromLatin1(c.localeName));
        EXPECT_EQ(pickText(sample, l10n), QString::fromUtf8(c.text));
        EXPECT_EQ(l10n.formattingLocaleName(), QString::fromLatin1(c.formatting));
        EXPECT_EQ(l10n.layoutDirection(), c.direction);
    }
    // Loading refuses an unknown language outright, while LocaleProvider, tested below, falls back
    // to English.
    EXPECT_THROW(AppLocalizations::load(QStringLiteral("fr")), std::invalid_argument);
}

TEST(AppLocalizations, KurdishDatesUseUnitedStatesNames)
{
    // A Wednesday in December, so the pattern below has to produce both a day name and a month
    // name.
    const QDate date(2026, 12, 16);
    const QString pattern = QStringLiteral("dddd, MMMM d, yyyy");
    EXPECT_EQ(AppLocalizations::load(QStringLiteral("ku")).formattingLocale().toString(date, pattern),
              QStringLiteral("Wednesday, December 16, 2026"));
    // Shows that the names come from the locale and not from the pattern.
    EXPECT_NE(AppLocalizations::load(QStringLiteral("ar")).formattingLocale().toString(date, pattern),
              QStringLiteral("Wednesday, December 16, 2026"));
}

// Without isolation, a Latin name inside an Arabic or Kurdish sentence can disturb the order of
// the text around it.
TEST(AppLocalizations, ValuesInRightToLeftSentencesAreIsolated)
{
    const QString name = QStringLiteral("Grade 1 A");
    EXPECT_EQ(AppLocalizations::load(QStringLiteral("en")).isolate(name), name);
    for (const char *language : {"ar", "ku"}) {
        const QString isolated = AppLocalizations::load(QString::fromLatin1(language)).isolate(name);
        // U+2068 opens an isolate that takes its direction from its first strong character, and
        // U+2069 closes it.
        EXPECT_EQ(isolated, QChar(0x2068) + name + QChar(0x2069)) << language;
    }
}

TEST(LocaleProvider, FirstStartIsEnglishOnceTheStoreIsRead)
{
    InMemoryPreferenceStore preferences;
    LocaleProvider provider(preferences);
    // Connected before the event loop runs, so the first signal cannot be missed.
    QSignalSpy changed(&provider, &LocaleProvider::localeChanged);
    EXPECT_TRUE(provider.locale().isEmpty()); // not read inside the constructor
    // wait() runs the event loop, which lets the deferred read happen.
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_EQ(provider.locale(), QStringLiteral("en"));
    // The default is used but not saved, so the store still shows that no choice was made.
    EXPECT_FALSE(preferences.contains(preferenceKey::languageCode));
}

TEST(LocaleProvider, ChoiceIsStoredAndSurvivesARestart)
{
    // Lives outside the block below, so it outlasts the first provider as stored preferences
    // outlast a run.
    InMemoryPreferenceStore preferences;
    {
        LocaleProvider provider(preferences);
        QSignalSpy changed(&provider, &LocaleProvider::localeChanged);
        ASSERT_TRUE(changed.wait(1000));
        provider.setLocale(QStringLiteral("en")); // already active: nothing written, no signal
        // The one signal is from the initial read.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_FALSE(preferences.contains(preferenceKey::languageCode));
        provider.setLocale(QStringLiteral("ku"));
        EXPECT_EQ(changed.count(), 2);
        EXPECT_EQ(preferences.string(preferenceKey::languageCode), QStringLiteral("ku"));
    }
    // A new provider on the same store plays the part of the next start.
    LocaleProvider restarted(preferences);
    QSignalSpy changed(&restarted, &LocaleProvider::localeChanged);
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_EQ(restarted.locale(), QStringLiteral("ku"));
    EXPECT_EQ(restarted.localizations().layoutDirection(), Qt::RightToLeft);
}

TEST(LocaleProvider, UnknownStoredCodeFallsBackToEnglish)
{
    InMemoryPreferenceStore preferences;
    // The same code that makes AppLocalizations::load throw must not stop the provider from
    // starting.
    preferences.setValue(preferenceKey::languageCode, QStringLiteral("fr"));
    LocaleProvider provider(preferences);
    QSignalSpy changed(&provider, &LocaleProvider::localeChanged);
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_EQ(provider.locale(), QStringLiteral("en"));
}

} // namespace
