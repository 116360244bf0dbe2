/*
 * Checks the application's translated texts as plain data, without showing a screen. One helper
 * gathers pointers to the entries of the per-area tables into a single list, and both tests walk
 * that list, so an area is covered only once its table is added there. The first test looks at
 * each entry's key and three languages and at key clashes between tables. The second takes the
 * English string as the reference for placeholders and compares the Kurdish and Arabic ones with
 * it.
 */
#include "core/l10n/FailureTexts.h"
#include "core/state/CoreTexts.h"
#include "features/admin/AdminTexts.h"
#include "features/admin/classes/ClassesTexts.h"
#include "features/admin/dashboard/DashboardTexts.h"
#include "features/admin/reports/ReportsTexts.h"
#include "features/admin/settings/SettingsTexts.h"
#include "features/admin/students/StudentsTexts.h"
#include "features/admin/teachers/TeachersTexts.h"
#include "features/admin/year_end/YearEndTexts.h"
#include "features/auth/AuthTexts.h"
#include "features/payments/PaymentsTexts.h"
#include "features/payments/plans/PlanTexts.h"
#include "features/payments/reports/ReportTexts.h"
#include "features/payments/students/StudentPaymentTexts.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <span>

using orvella::core::LocalizedText;

namespace {

// Every table of the application's texts; a new area adds its `all` here.
QList<const LocalizedText *> everyText()
{
    QList<const LocalizedText *> texts;
    // Taking a span lets tables of different lengths go through one function. Only pointers are
    // stored, so the entries must outlive the returned list.
    const auto add = [&texts](std::span<const LocalizedText *const> table) {
        for (const LocalizedText *text : table)
            texts.append(text);
    };
    add(orvella::core::texts::all);
    add(orvella::core::failureTexts::all);
    add(orvella::features::auth::texts::all);
    add(orvella::features::admin::texts::all);
    add(orvella::features::admin::dashboard::texts::all);
    add(orvella::features::admin::students::texts::all);
    add(orvella::features::admin::teachers::texts::all);
    add(orvella::features::admin::classes::texts::all);
    add(orvella::features::admin::year_end::texts::all);
    add(orvella::features::admin::reports::texts::all);
    add(orvella::features::admin::settings::texts::all);
    add(orvella::features::payments::texts::all);
    add(orvella::features::payments::reports::texts::all);
    add(orvella::features::payments::plans::texts::all);
    add(orvella::features::payments::students::texts::all);
    return texts;
}

// One Arabic-script character is enough, so a translation that also holds Latin words or
// placeholders passes; an empty text gives false.
bool hasArabicScript(const QString &text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Arabic)
            return true;
    }
    return false;
}

} // namespace

TEST(TextTable, EveryKeyHasAllThreeLanguages)
{
    // The set lives across the whole walk, so a key is caught as a duplicate even when its two
    // uses sit in different tables.
    QSet<QString> keys;
    for (const LocalizedText *text : everyText()) {
        const QString key = QString::fromUtf8(text->key);
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(key.isEmpty());
        EXPECT_FALSE(keys.contains(key)) << "duplicate key";
        keys.insert(key);
        const QString en = QString::fromUtf8(text->en);
        const QString ku = QString::fromUtf8(text->ku);
        const QString ar = QString::fromUtf8(text->ar);
        EXPECT_FALSE(en.trimmed().isEmpty());
        // Kurdish and Arabic are written in Arabic script: an English copy is a missing translation.
        EXPECT_TRUE(hasArabicScript(ku)) << ku.toStdString();
        EXPECT_TRUE(hasArabicScript(ar)) << ar.toStdString();
        // The reverse check catches a translation that was put in the English field.
        EXPECT_FALSE(hasArabicScript(en));
        // A text that is followed by a value ends with the same spacing in every language.
        EXPECT_EQ(en.endsWith(u' '), ku.endsWith(u' '));
        EXPECT_EQ(en.endsWith(u' '), ar.endsWith(u' '));
    }
}

TEST(TextTable, ValuesGoInThroughPlaceholdersAndNumbersThroughTheLocale)
{
    // Matches a percent sign and one digit, so "%12" counts as "%1" and leaves a "2" behind, which
    // the digit check below rejects.
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    const auto placeholders = [](const QString &text) {
        QStringList found;
        for (auto match = placeholder.globalMatch(text); match.hasNext();)
            found.append(match.next().captured());
        // Word order differs between languages, so "%2 of %1" must match "%1 of %2": both sort to
        // %1, %2. Repeats are kept, so the counts must agree too.
        found.sort();
        return found;
    };
    for (const LocalizedText *text : everyText()) {
        SCOPED_TRACE(text->key);
        const QString en = QString::fromUtf8(text->en);
        for (const QString &translation : {QString::fromUtf8(text->ku), QString::fromUtf8(text->ar)}) {
            EXPECT_EQ(placeholders(translation), placeholders(en)) << translation.toStdString();
            // A digit written into the text would not follow the locale (Arabic shows ٦ for 6).
            const QString withoutPlaceholders = QString(translation).remove(placeholder);
            // QChar::isDigit covers the decimal digits of other scripts as well, so a written ٦
            // fails just like a 6.
            EXPECT_TRUE(std::none_of(withoutPlaceholders.cbegin(), withoutPlaceholders.cend(), [](QChar c) {
                return c.isDigit();
            })) << translation.toStdString();
        }
    }
}
