/*
 * Holds the wording of the report page and of its delivery messages as compile-time constants.
 * Each entry has a key followed by the Kurdish, English and Arabic text, in that order. The page
 * binds some to widgets and looks up others when it redraws or shows a message, and the delivery
 * code reaches its own through pointers. Where a text has %1, the caller fills it with arg(), so
 * the marker must stay in all three languages.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::admin::reports::texts {

using core::LocalizedText;

inline constexpr LocalizedText loading{"reports.loading", "بار دەکرێت...", "Loading...", "جارٍ التحميل..."};
// Fills the whole page when loading has ended without the page becoming ready, which happens when
// no school id was found.
inline constexpr LocalizedText unavailable{
    "reports.unavailable",
    "چاپکردنی ڕاپۆرتەکان بەردەست نییە بەهۆی هەڵەیەک لە ڕێکخستنەکاندا. تکایە پەیوەندی بە تیمی پشتگیرییەوە "
    "بکە.",
    "Printing reports is unavailable due to a configuration error. Please contact support.",
    "طباعة التقارير غير متاحة بسبب خطأ في الإعدادات. يرجى التواصل مع فريق الدعم."};
// Shown as a passing message for ten seconds, while the unavailable text stays on the page behind
// it.
inline constexpr LocalizedText schoolIdMissing{
    "reports.schoolIdMissing",
    "هەڵەی مەترسیدار: ناسنامەی قوتابخانە نەدۆزرایەوە. تایبەتمەندییەکانی چاپکردن ناچالاک کراون.",
    "CRITICAL: School Identifier missing. Print features are disabled.",
    "خطأ حرج: معرّف المدرسة مفقود. ميزات الطباعة معطّلة."};
inline constexpr LocalizedText heading{"reports.heading", "دروستکردنی ڕاپۆرتی قوتابیان",
                                       "Generate Student Reports", "إنشاء تقارير الطلاب"};
inline constexpr LocalizedText filterLabel{"reports.filter.label", "پاڵاوتنی قوتابیان", "Filter Students",
                                           "تصفية الطلاب"};
// This and the next entry are the two filter choices; the page relies on their positions, 0 and 1,
// and not on their wording.
inline constexpr LocalizedText filterAll{"reports.filter.all", "هەموو قوتابییە چالاکەکان",
                                         "All Active Students", "جميع الطلاب النشطين"};
inline constexpr LocalizedText filterUnlinked{
    "reports.filter.unlinked", "تەنها قوتابییە چالاکە نەبەستراوەکان", "Unlinked Active Students Only",
    "الطلاب النشطون غير المرتبطين فقط"};
inline constexpr LocalizedText classLabel{"reports.class.label", "پۆلێک هەڵبژێرە بۆ ڕاپۆرت",
                                          "Select Class for Report", "اختر الصف للتقرير"};
// The picker's placeholder, visible while no class is selected.
inline constexpr LocalizedText classHint{"reports.class.hint", "پۆلێک هەڵبژێرە", "Choose a class",
                                         "اختر صفًا"};
// Besides the picker, this can reach the printed title and the file name, in the language in use
// when the report is generated.
inline constexpr LocalizedText unnamedClass{"reports.unnamedClass", "پۆلی بێناو", "Unnamed Class",
                                            "صف بدون اسم"};
inline constexpr LocalizedText generate{"reports.generate", "دروستکردنی PDF: لیستی قوتابیان و کۆدەکان",
                                        "Generate PDF: Student List & Codes",
                                        "إنشاء PDF: قائمة الطلاب والرموز"};
inline constexpr LocalizedText generating{"reports.generating", "PDF دروست دەکرێت...", "Generating PDF...",
                                          "جارٍ إنشاء PDF..."};
// Also the answer when generation is asked for before the page is ready.
inline constexpr LocalizedText selectClass{
    "reports.selectClass", "تکایە پۆلێک هەڵبژێرە بۆ دروستکردنی ڕاپۆرتەکە.",
    "Please select a class to generate the report.", "يرجى اختيار صف لإنشاء التقرير."};
// Here %1 is the class name; the next entry replaces this one when the unlinked filter is on.
inline constexpr LocalizedText noStudents{
    "reports.noStudents", "هیچ قوتابییەکی چالاک لە پۆلی \"%1\" نەدۆزرایەوە بۆ چاپکردن.",
    "No active students found in class \"%1\" to print.", "لم يُعثر على طلاب نشطين في الصف \"%1\" للطباعة."};
inline constexpr LocalizedText noUnlinkedStudents{
    "reports.noUnlinked", "هیچ قوتابییەکی چالاکی نەبەستراو نەدۆزرایەوە لە پۆلی: %1",
    "No unlinked active students found in class: %1", "لم يُعثر على طلاب نشطين غير مرتبطين في الصف: %1"};
inline constexpr LocalizedText errorFetchingClasses{"reports.error.fetchClasses",
                                                    "هەڵە لە هێنانی پۆلەکان: %1",
                                                    "Error fetching classes: %1", "خطأ في جلب الصفوف: %1"};
// The file exists by the time this is shown, so %1 is the full path where the user can find it.
inline constexpr LocalizedText couldNotOpen{
    "reports.couldNotOpen", "نەتوانرا فایلی PDF خۆکارانە بکرێتەوە. پاشەکەوت کرا لە: %1",
    "Could not open PDF automatically. Saved to: %1", "تعذّر فتح ملف PDF تلقائيًا. حُفظ في: %1"};
inline constexpr LocalizedText errorSaving{"reports.error.save", "هەڵە لە پاشەکەوتکردن یان کردنەوەی PDF: %1",
                                           "Error saving or opening PDF: %1",
                                           "خطأ في حفظ ملف PDF أو فتحه: %1"};
// Has no %1 of its own: it is thrown as an error and reported through errorSaving.
inline constexpr LocalizedText noOutputFolder{"reports.error.noFolder",
                                              "نەتوانرا بوخچەیەک بۆ پاشەکەوتکردن بدۆزرێتەوە",
                                              "Could not get output directory", "تعذّر الحصول على مجلد الحفظ"};
// Covers a failed query as well as a failed build; the same error text is also written to the log.
inline constexpr LocalizedText errorGenerating{
    "reports.error.generate", "هەڵە لە دروستکردنی ڕاپۆرت: %1. سەیری کۆنسۆڵ بکە.",
    "Error generating report: %1. Check console.", "خطأ في إنشاء التقرير: %1. راجع وحدة التحكم."};

// Holds pointers to the entries above, with the size deduced from the list. Nothing makes the
// compiler notice an entry left out, so a new text has to be added here by hand.
inline constexpr std::array all{&loading,      &unavailable,  &schoolIdMissing,    &heading,
                                &filterLabel,  &filterAll,    &filterUnlinked,     &classLabel,
                                &classHint,    &unnamedClass, &generate,           &generating,
                                &selectClass,  &noStudents,   &noUnlinkedStudents, &errorFetchingClasses,
                                &couldNotOpen, &errorSaving,  &noOutputFolder,     &errorGenerating};

} // namespace orvella::features::admin::reports::texts
