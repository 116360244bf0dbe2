#include "core/state/CoreTexts.h"
#include "features/admin/AdminTexts.h"
#include "features/admin/dashboard/DashboardTexts.h"
#include "features/auth/AuthTexts.h"

#include <QSet>
#include <QString>
#include <gtest/gtest.h>
#include <span>

using orvella::core::LocalizedText;

namespace {

// Every table of the application's texts; a new area adds its `all` here.
QList<const LocalizedText *> everyText()
{
    QList<const LocalizedText *> texts;
    const auto add = [&texts](std::span<const LocalizedText *const> table) {
        for (const LocalizedText *text : table)
            texts.append(text);
    };
    add(orvella::core::texts::all);
    add(orvella::features::auth::texts::all);
    add(orvella::features::admin::texts::all);
    add(orvella::features::admin::dashboard::texts::all);
    return texts;
}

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
        EXPECT_FALSE(hasArabicScript(en));
        // A text that is followed by a value ends with the same spacing in every language.
        EXPECT_EQ(en.endsWith(u' '), ku.endsWith(u' '));
        EXPECT_EQ(en.endsWith(u' '), ar.endsWith(u' '));
    }
}
