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

#include <QHash>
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
    const auto add = [&texts](std::span<const LocalizedText *const> table) {
        for (const LocalizedText *text : table)
            texts.append(text);
    };
    add(orvella::core::texts::all);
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

enum class Language { Kurdish, Arabic, Both };

// One term per concept: each row is a variant the bilingual review banned, a text it was found in (which the
// row must catch), and the term to use instead. Patterns are Unicode-aware, so `\b` works on Arabic script.
struct BannedVariant {
    Language language;
    const char *pattern;
    const char *example;
    const char *why;
};

const BannedVariant bannedVariants[] = {
    {Language::Kurdish, "خوێندکار", "بەڕێوەبردنی خوێندکاران",
     "a university student; a school pupil is «قوتابی»"},
    {Language::Kurdish, "کۆدی چوونەژوورەوە", "کۆدی چوونەژوورەوە: %1",
     "a sign-in code, handed out like a password; the access code links a parent: «کۆدی دەستگەیشتن»"},
    {Language::Kurdish, "پاشگەزبوونەوە", "پاشگەزبوونەوە",
     "a second word for Cancel; Cancel is «هەڵوەشاندنەوە»"},
    {Language::Kurdish, "دڵنیاکردنەوە", "دڵنیاکردنەوەی گواستنەوە", "Confirm … titles are «دووپاتکردنەوەی …»"},
    {Language::Kurdish, "بێ ناو\\b", "پۆلی بێ ناو", "Unnamed is written joined: «بێناو»"},
    {Language::Kurdish, "^دراو$", "دراو", "a bare «دراو» also reads «paid»; Currency is «جۆری دراو»"},
    {Language::Kurdish, "(بەرواری|ڕۆژی|-) دانەوە", "قیستی %1 - دانەوە: %2",
     "«دانەوە» is giving back; due is «وادەی پارەدان», the due day «ڕۆژی وادەکەی»"},
    {Language::Kurdish, "(ڕۆژی|شایستەی) پارەدان", "لە یەکەم ساتی ڕۆژی پارەدانەکەیەوە",
     "reads as the day money was paid; due is «وادەی پارەدان», the due day «ڕۆژی وادەکەی»"},
    {Language::Kurdish, "(یەک|دوو) دایک و باوک", "دوو دایک و باوکی بەستراو",
     "«دایک و باوک» is a couple, so this counts pairs; count the accounts: «هەژماری دایک و باوک»"},
    {Language::Kurdish, "بیرخەرەوە", "بیرخەرەوەکانی پارەدان", "a reminder is «بیرخستنەوە»"},
    {Language::Kurdish, "پێڕست", "پێڕستێکی Firestore", "a database index is «ئیندێکس»"},
    {Language::Kurdish, "هەوڵبدەرەوە", "دووبارە هەوڵبدەرەوە",
     "the compound verb is written apart: «هەوڵ بدەرەوە»"},
    {Language::Kurdish, "بێ ئیمەیڵ", "بێ ئیمەیڵ", "No Email is «ئیمەیڵ نییە»"},
    {Language::Kurdish, "ڕێکخستن بەردەست نییە", "ناتوانرێت قوتابی زیاد بکرێت: ڕێکخستن بەردەست نییە.",
     "Missing configuration is «نەتوانرا …: ڕێکخستن نییە»"},
    {Language::Kurdish, "\\bئەپ", "لە ئەپەکە لادەبات", "the application is «بەرنامە»"},
    {Language::Kurdish, "دابگرە", "دوگمەی \"+\" دابگرە.", "click is «کرتە لە … بکە»"},
    {Language::Kurdish, "گفتوگۆ داخراوە", "گفتوگۆ داخراوە: %1", "the chat is locked: «قوفڵ»"},
    {Language::Kurdish, "تابلۆ", "تابلۆی بەڕێوەبەر", "a painting or a sign; the dashboard is «داشبۆرد»"},
    {Language::Kurdish, "^گرنگ:", "گرنگ: ناسنامەی قوتابخانە نەدۆزرایەوە.",
     "«important» downgrades a blocking fault; CRITICAL is «هەڵەی مەترسیدار»"},
    {Language::Kurdish, "هەڵەیەکی ڕێکخستنەوە", "بەهۆی هەڵەیەکی ڕێکخستنەوە",
     "«ڕێکخستنەوە» is a reset; a configuration error is in «ڕێکخستنەکان»"},
    {Language::Kurdish, "[كيىة]", "قوتابي", "Arabic letters; Sorani writes ک, ی and ە"},
    {Language::Arabic, "رصيد", "الرصيد:", "reads as a credit; the amount still owed is «المتبقي»"},
    {Language::Arabic, "لـ", "رمز الوصول لـ %1",
     "a loose «لـ» before a value; use a construct («رمز وصول الطالب %1») or «للطالب»"},
    {Language::Arabic, "\\((ال)?صور\\)", "إضافة صورة (صور)", "the English \"(s)\" copied; Arabic says «صور»"},
    {Language::Arabic, "وحدة تصحيح الأخطاء", "وحدة تصحيح الأخطاء في VS Code",
     "the debug console is «وحدة تحكم التصحيح»"},
    {Language::Arabic, "بيانات الاعتماد", "بيانات الاعتماد غير صالحة.",
     "security jargon; sign-in details are «بيانات تسجيل الدخول»"},
    {Language::Arabic, "اً", "مثلاً، %1", "the tanween goes on the letter before the alef: «مثلًا», «أولًا»"},
    {Language::Arabic, "[ڕێۆڵەڤپچژگکی]", "تذکیر", "Sorani letters in an Arabic text"},
    {Language::Both, " ـ", "PDF ـەکە", "a tatweel after a space hangs loose"},
    {Language::Both, "[?,;]", "هل أنت متأكد?", "Latin punctuation; use ؟ ، ؛"},
    {Language::Both, "(?i)\\b(active|archived)\\b", "دۆخیان دەکرێتە \"archived\".",
     "an English status word; it is «چالاک» / «ئەرشیفکراو», «نشط» / «مؤرشف»"},
};

// English texts with two meanings here, whose translations differ on purpose.
const char *const twoMeanings[] = {
    "Paid", // a status chip («دراوە», «مدفوع») and a column of amounts («پارەی دراو», «المدفوع»)
};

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

TEST(TextTable, ValuesGoInThroughPlaceholdersAndNumbersThroughTheLocale)
{
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    const auto placeholders = [](const QString &text) {
        QStringList found;
        for (auto match = placeholder.globalMatch(text); match.hasNext();)
            found.append(match.next().captured());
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
            EXPECT_TRUE(std::none_of(withoutPlaceholders.cbegin(), withoutPlaceholders.cend(), [](QChar c) {
                return c.isDigit();
            })) << translation.toStdString();
        }
    }
}

TEST(TextTable, NoKurdishOrArabicTextUsesABannedVariant)
{
    const QList<const LocalizedText *> texts = everyText();
    for (const BannedVariant &banned : bannedVariants) {
        SCOPED_TRACE(banned.pattern);
        const QRegularExpression variant(QString::fromUtf8(banned.pattern),
                                         QRegularExpression::UseUnicodePropertiesOption);
        ASSERT_TRUE(variant.isValid()) << variant.errorString().toStdString();
        EXPECT_TRUE(variant.match(QString::fromUtf8(banned.example)).hasMatch()) << "the row catches nothing";
        for (const LocalizedText *text : texts) {
            QList<const char *> translations;
            if (banned.language != Language::Arabic)
                translations.append(text->ku);
            if (banned.language != Language::Kurdish)
                translations.append(text->ar);
            for (const char *translation : translations) {
                EXPECT_FALSE(variant.match(QString::fromUtf8(translation)).hasMatch())
                    << text->key << ": " << translation << "\n"
                    << banned.why;
            }
        }
    }
}

TEST(TextTable, TheSameEnglishTextHasTheSameTranslation)
{
    QHash<QString, const LocalizedText *> first;
    for (const LocalizedText *text : everyText()) {
        const QString en = QString::fromUtf8(text->en);
        if (std::any_of(std::begin(twoMeanings), std::end(twoMeanings),
                        [&en](const char *word) { return en == QLatin1StringView(word); }))
            continue;
        const LocalizedText *earlier = first.value(en);
        if (!earlier) {
            first.insert(en, text);
            continue;
        }
        SCOPED_TRACE(std::string(earlier->key) + " and " + text->key);
        EXPECT_STREQ(text->ku, earlier->ku);
        EXPECT_STREQ(text->ar, earlier->ar);
    }
}
