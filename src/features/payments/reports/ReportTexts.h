/*
 * Holds the words of the payment report view and its exports as compile-time constants. Each entry
 * gives a lookup key, then the Kurdish, English and Arabic text, in that order. The view turns
 * them into strings through its TextBinder and fills the %1 to %4 markers with arg, so all three
 * languages of an entry need the same markers, though each may place them where its grammar wants.
 * The array at the end gathers the entries for code that has to walk through them.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::payments::reports::texts {

using core::LocalizedText;

// One term per concept (Kurdish / Arabic): the amount still owed «ماوە» / «المتبقي» (never «الرصيد», which
// reads as a credit); reminder «بیرخستنەوە» / «تذكير».

inline constexpr LocalizedText filterByClass{"payments.report.filterByClass", "پاڵاوتن بەپێی پۆل *",
                                             "Filter by Class *", "التصفية حسب الصف *"};
// The picker's placeholder while no class is chosen; during loading another text takes its place.
// It has the same words as columnClass but its own key, so either can change alone.
inline constexpr LocalizedText classHint{"payments.report.classHint", "پۆل", "Class", "الصف"};
inline constexpr LocalizedText generate{"payments.report.generate", "دروستکردن", "Generate", "إنشاء"};
// Quotes the caption of the generate button in each language, so a change to generate has to be
// made here too.
inline constexpr LocalizedText beforeGenerate{
    "payments.report.beforeGenerate", "تکایە پۆلێک هەڵبژێرە و کرتە لە \"دروستکردن\" بکە بۆ بینینی ڕاپۆرتەکە.",
    "Please select a class and click \"Generate\" to view the report.",
    "يرجى اختيار صف والنقر على \"إنشاء\" لعرض التقرير."};
// Shown after a report that succeeded with no rows; a failed one shows errorGenerating instead.
inline constexpr LocalizedText noStudents{
    "payments.report.noStudents", "هیچ قوتابییەک نەدۆزرایەوە کە لەگەڵ پێوەرە هەڵبژێردراوەکان بگونجێت.",
    "No students found matching the selected criteria.", "لم يتم العثور على طلاب مطابقين للمعايير المحددة."};
// %1 class, %2 paid, %3 balance, %4 currency.
inline constexpr LocalizedText rowLine{"payments.report.rowLine", "%1 | پارەی دراو: %2 | ماوە: %3 %4",
                                       "%1 | Paid: %2 | Balance: %3 %4", "%1 | المدفوع: %2 | المتبقي: %3 %4"};
inline constexpr LocalizedText sendAll{"payments.report.sendAll", "ناردنی هەموو بیرخستنەوەکان",
                                       "Send All Reminders", "إرسال جميع التذكيرات"};
inline constexpr LocalizedText remindersNote{
    "payments.report.remindersNote", "بیرخستنەوەکانی قوتابییەک دەسڕێنەوە کاتێک پارەدانێک بۆی تۆمار دەکرێت.",
    "A student's reminders are removed when a payment is recorded for them.",
    "تُحذف تذكيرات الطالب عند تسجيل دفعة له."};
// The button is disabled without a class, so this appears when generate is called directly.
inline constexpr LocalizedText selectClass{
    "payments.report.selectClass", "پێویستە پۆلێک هەڵبژێردرێت بۆ دروستکردنی ڕاپۆرت.",
    "A class must be selected to generate a report.", "يجب اختيار صف لإنشاء تقرير."};
// %1 arrives as text, already written in the digits of the language. The Arabic sentence puts it
// in brackets at the end, the other two at the start.
inline constexpr LocalizedText remindersSent{
    "payments.report.remindersSent", "%1 بیرخستنەوە بە سەرکەوتوویی نێردران.",
    "%1 reminders sent successfully.", "تم إرسال التذكيرات بنجاح (العدد: %1)."};
// Used twice for one failure: in the passing message and as the lasting text of the report area.
// %1 is the reason, already worded in the user's language.
inline constexpr LocalizedText errorGenerating{"payments.report.errorGenerating",
                                               "هەڵە لە دروستکردنی ڕاپۆرت: %1", "Error generating report: %1",
                                               "خطأ في إنشاء التقرير: %1"};
inline constexpr LocalizedText errorSending{"payments.report.errorSending",
                                            "هەڵە لە ناردنی بیرخستنەوەکان: %1", "Error sending reminders: %1",
                                            "خطأ في إرسال التذكيرات: %1"};
// Speaks of the current report because only the rows last generated are searched, not the whole
// class afresh.
inline constexpr LocalizedText noOverdue{
    "payments.report.noOverdue", "لە ڕاپۆرتی ئێستادا هیچ قوتابییەک قیستی دواکەوتووی نییە.",
    "No overdue students found in the current report.", "لا يوجد في التقرير الحالي طلاب لديهم أقساط متأخرة."};

// Export.
inline constexpr LocalizedText exportCsv{"payments.report.exportCsv", "هەناردن وەک CSV", "Export CSV",
                                         "تصدير CSV"};
inline constexpr LocalizedText exportPdf{"payments.report.exportPdf", "هەناردن وەک PDF", "Export PDF",
                                         "تصدير PDF"};
// The seven column entries head the exported table. Their order in the export is set by labels()
// in the view, not by the order here.
inline constexpr LocalizedText columnStudent{"payments.report.column.student", "قوتابی", "Student", "الطالب"};
inline constexpr LocalizedText columnClass{"payments.report.column.class", "پۆل", "Class", "الصف"};
inline constexpr LocalizedText columnCurrency{"payments.report.column.currency", "جۆری دراو", "Currency",
                                              "العملة"};
inline constexpr LocalizedText columnTotal{"payments.report.column.total", "کۆی گشتی", "Total", "الإجمالي"};
// The Kurdish and Arabic words for paid and balance are those used in rowLine; change them
// together, so that screen and export speak alike.
inline constexpr LocalizedText columnPaid{"payments.report.column.paid", "پارەی دراو", "Paid", "المدفوع"};
inline constexpr LocalizedText columnBalance{"payments.report.column.balance", "ماوە", "Balance", "المتبقي"};
inline constexpr LocalizedText columnStatus{"payments.report.column.status", "دۆخ", "Status", "الحالة"};
// %1 is the class the rows were generated for, which can differ from the one now chosen.
inline constexpr LocalizedText pdfTitle{"payments.report.pdfTitle", "ڕاپۆرتی پارەدان - پۆل: %1",
                                        "Payment Report - Class: %1", "تقرير المدفوعات - الصف: %1"};
// %1 is a local date and time in the form yyyy-MM-dd HH:mm, the same in each language.
inline constexpr LocalizedText pdfGenerated{"payments.report.pdfGenerated", "دروستکرا: %1", "Generated: %1",
                                            "تاريخ الإنشاء: %1"};
inline constexpr LocalizedText saved{"payments.report.saved", "ڕاپۆرتەکە پاشەکەوت کرا لە %1",
                                     "Report saved to %1", "تم حفظ التقرير في %1"};
// A partial success: the file is already saved, so the text still has to name the place in %1.
inline constexpr LocalizedText couldNotOpen{
    "payments.report.couldNotOpen", "ڕاپۆرتەکە پاشەکەوت کرا لە %1، بەڵام نەتوانرا بکرێتەوە.",
    "The report was saved to %1 but could not be opened.", "تم حفظ التقرير في %1 لكن تعذّر فتحه."};
inline constexpr LocalizedText errorSaving{"payments.report.errorSaving", "هەڵە لە پاشەکەوتکردنی ڕاپۆرت: %1",
                                           "Error saving report: %1", "خطأ في حفظ التقرير: %1"};
// A fragment, in English without a capital or a full stop, so it can follow a colon: "Error saving
// report: no folder to save the report in".
inline constexpr LocalizedText noOutputFolder{"payments.report.noOutputFolder",
                                              "هیچ بوخچەیەک نییە بۆ پاشەکەوتکردنی ڕاپۆرتەکە",
                                              "no folder to save the report in", "لا يوجد مجلد لحفظ التقرير"};

// Holds a pointer to each text above. The size is deduced from the list, so nothing warns when a
// new text is left out; add it here by hand.
inline constexpr std::array all{
    &filterByClass, &classHint,     &generate,      &beforeGenerate, &noStudents,      &rowLine,
    &sendAll,       &remindersNote, &selectClass,   &remindersSent,  &errorGenerating, &errorSending,
    &noOverdue,     &exportCsv,     &exportPdf,     &columnStudent,  &columnClass,     &columnCurrency,
    &columnTotal,   &columnPaid,    &columnBalance, &columnStatus,   &pdfTitle,        &pdfGenerated,
    &saved,         &couldNotOpen,  &errorSaving,   &noOutputFolder};

} // namespace orvella::features::payments::reports::texts
