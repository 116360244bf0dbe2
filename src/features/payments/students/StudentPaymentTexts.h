/*
 * Holds the wording of the student payment pages, the payment dialog and the printed receipt as
 * compile-time constants. Each entry gives a lookup key and then the Kurdish, English and Arabic
 * text, in that order. Code refers to an entry by name and has it resolved for the current
 * language when it draws, and the array at the end gathers the addresses of the entries so that
 * they can be walked as a set. Numbered placeholders such as %1 are filled in by the caller and
 * must be present in all three languages.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::payments::students::texts {

using core::LocalizedText;

// One term per concept (Kurdish / Arabic): due date «وادەی پارەدان» / «تاريخ الاستحقاق»; the amount still
// owed «ماوە» / «المتبقي»; reminder «بیرخستنەوە» / «تذكير».

// Finding a student.
inline constexpr LocalizedText searchHint{"studentPayments.searchHint", "گەڕان بەدوای قوتابی بە ناو...",
                                          "Search student by name...", "ابحث عن طالب بالاسم..."};
// Tooltip of the button inside the search field, which has an icon and no text of its own.
inline constexpr LocalizedText clearSearch{"studentPayments.clearSearch", "سڕینەوەی گەڕان", "Clear search",
                                           "مسح البحث"};
// Shown once a search has finished without a match; while the first page is still on its way a
// loading state stands in its place.
inline constexpr LocalizedText noStudentsFound{"studentPayments.noStudentsFound",
                                               "هیچ قوتابییەک نەدۆزرایەوە.", "No students found.",
                                               "لم يتم العثور على طلاب."};
// Stands in for a class name when the student's class id is not in the loaded list, which is also
// the case before the classes have arrived. It can end up on a receipt, so it has to read well in
// print.
inline constexpr LocalizedText unknownClass{"studentPayments.unknownClass", "پۆلی نەناسراو", "Unknown Class",
                                            "صف غير معروف"};
inline constexpr LocalizedText classLabel{"studentPayments.classLabel", "پۆل", "Class", "الصف"};
// Placeholder of the class picker once the classes are there; until then the next text takes its
// place.
inline constexpr LocalizedText classHint{"studentPayments.classHint", "پۆلێک هەڵبژێرە", "Select a Class",
                                         "اختر صفًا"};
inline constexpr LocalizedText loadingClasses{"studentPayments.loadingClasses", "پۆلەکان بار دەکرێن...",
                                              "Loading classes...", "جارٍ تحميل الصفوف..."};
inline constexpr LocalizedText studentLabel{"studentPayments.studentLabel", "قوتابی", "Student", "الطالب"};
// Placeholder of the student picker when a class is chosen and its students have arrived.
inline constexpr LocalizedText studentHint{"studentPayments.studentHint", "قوتابییەک هەڵبژێرە",
                                           "Select a Student", "اختر طالبًا"};
// Placeholder of the disabled student picker. It comes back after a student has been chosen,
// because that choice clears the selected class.
inline constexpr LocalizedText selectClassFirst{"studentPayments.selectClassFirst", "سەرەتا پۆل هەڵبژێرە",
                                                "Select class first", "اختر الصف أولًا"};
// Fills the details area as long as no student is selected, also right after a change of class.
inline constexpr LocalizedText selectPrompt{
    "studentPayments.selectPrompt", "تکایە پۆلێک و قوتابییەک هەڵبژێرە بۆ بینینی وردەکاریی پارەدانەکانی.",
    "Please select a class and a student to view their payment details.",
    "يرجى اختيار صف وطالب لعرض تفاصيل مدفوعاته."};

// A student's payments.
inline constexpr LocalizedText noPaymentData{"studentPayments.noPaymentData",
                                             "هیچ زانیارییەکی پارەدان نەدۆزرایەوە.", "No payment data found.",
                                             "لم يتم العثور على بيانات دفع."};
// A normal outcome and not an error: the details were read, and they contain no plan. The hint
// that follows is drawn right below it.
inline constexpr LocalizedText noPlan{
    "studentPayments.noPlan", "هیچ پلانێکی پارەدان بۆ پۆلی ئەم قوتابییە دانەنراوە.",
    "No payment plan is assigned for this student's class.", "لا توجد خطة دفع مخصصة لصف هذا الطالب."};
// Describes the floating button by its looks, so the wording has to change together with that
// button's colour, icon or place.
inline constexpr LocalizedText noPlanHint{"studentPayments.noPlanHint",
                                          "دەتوانیت بە دوگمەی زەردی '+' لە خوارەوە پلانێکی تایبەت دابنێیت.",
                                          "You can assign a private plan using the yellow '+' button below.",
                                          "يمكنك تعيين خطة خاصة باستخدام الزر الأصفر '+' أدناه."};
// The placeholders are matched by number, so a translation may swap their order but must keep
// both. In the Arabic wording %2 is the student.
inline constexpr LocalizedText planHeading{"studentPayments.planHeading", "%1 بۆ %2", "%1 for %2",
                                           "%1 للطالب %2"};
inline constexpr LocalizedText privatePlan{"studentPayments.privatePlan", "پلانی تایبەت", "Private Plan",
                                           "خطة خاصة"};
inline constexpr LocalizedText totalDue{"studentPayments.totalDue", "کۆی داواکراو", "Total Due",
                                        "إجمالي المستحق"};
inline constexpr LocalizedText totalPaid{"studentPayments.totalPaid", "کۆی دراو", "Total Paid",
                                         "إجمالي المدفوع"};
// Same words as balanceLine further down, which adds a colon for use in front of a figure; a
// change of term belongs in both.
inline constexpr LocalizedText balance{"studentPayments.balance", "ماوە", "Balance", "المتبقي"};
inline constexpr LocalizedText breakdown{"studentPayments.breakdown", "وردەکاریی قیستەکان",
                                         "Installment Breakdown", "تفاصيل الأقساط"};
// Explains to the user how lateness is judged: an installment due on the 10th counts as overdue
// from midnight at the start of the 10th, not from its end. The shared sum means that money paid
// for one of two installments with the same due day counts for both. If the payment rules change,
// this sentence has to follow in all three languages.
inline constexpr LocalizedText overdueRule{
    "studentPayments.overdueRule",
    "قیستێکی نەدراو لە یەکەم ساتی ڕۆژی وادەکەیەوە بە دواکەوتوو دادەنرێت؛ ئەو قیستانەی وادەیان هەمان ڕۆژە یەک "
    "بڕی دراویان هەیە.",
    "An unpaid installment is overdue from the first moment of its due day; installments due on the same day "
    "share one paid sum.",
    "يُعدّ القسط غير المدفوع متأخرًا منذ اللحظة الأولى من يوم استحقاقه؛ والأقساط المستحقة في اليوم نفسه "
    "تتشارك مبلغًا مدفوعًا واحدًا."};
// %1 is the installment's number and %2 its due date, in every language.
inline constexpr LocalizedText installmentTitle{"studentPayments.installmentTitle",
                                                "قیستی %1 - وادەی پارەدان: %2", "Installment %1 - Due: %2",
                                                "القسط %1 - تاريخ الاستحقاق: %2"};
// The colon is part of the translated text, so code that places a figure after it adds none.
inline constexpr LocalizedText amountDue{"studentPayments.amountDue",
                                         "بڕی داواکراو:", "Amount Due:", "المبلغ المستحق:"};
inline constexpr LocalizedText amountPaid{"studentPayments.amountPaid",
                                          "بڕی دراو:", "Amount Paid:", "المبلغ المدفوع:"};
inline constexpr LocalizedText balanceLine{"studentPayments.balanceLine", "ماوە:", "Balance:", "المتبقي:"};
inline constexpr LocalizedText recordPayment{"studentPayments.recordPayment", "تۆمارکردنی پارەدان",
                                             "Record Payment", "تسجيل دفعة"};
inline constexpr LocalizedText privatePlanButton{"studentPayments.privatePlanButton",
                                                 "دروستکردن یان دەستکاریکردنی پلانی تایبەت",
                                                 "Create or Edit Private Plan", "إنشاء أو تعديل خطة خاصة"};

// Recording a payment.
inline constexpr LocalizedText recordTitle{"studentPayments.recordTitle", "تۆمارکردنی پارەدانێک",
                                           "Record a Payment", "تسجيل دفعة"};
// Same wording as amountPaid but without the colon, as it labels an input field.
inline constexpr LocalizedText amountField{"studentPayments.amountField", "بڕی دراو", "Amount Paid",
                                           "المبلغ المدفوع"};
// For a field that is empty or holds nothing but spaces; anything else that is refused gets the
// next message.
inline constexpr LocalizedText enterAmount{"studentPayments.enterAmount", "تکایە بڕێک بنووسە.",
                                           "Please enter an amount.", "يرجى إدخال مبلغ."};
// Covers text that is not a number as well as zero and negative amounts.
inline constexpr LocalizedText validAmount{
    "studentPayments.validAmount", "تکایە بڕێکی دروست و لە سفر زیاتر بنووسە.",
    "Please enter a valid positive amount.", "يرجى إدخال مبلغ صالح أكبر من الصفر."};
inline constexpr LocalizedText notesField{"studentPayments.notesField", "تێبینی (ئارەزوومەندانە)",
                                          "Notes (Optional)", "ملاحظات (اختياري)"};
inline constexpr LocalizedText paymentDate{"studentPayments.paymentDate", "بەرواری پارەدان", "Payment Date",
                                           "تاريخ الدفع"};
// A side effect the user could not guess from the form, so the dialog shows it above its buttons:
// paying one installment also removes the reminders of the others.
inline constexpr LocalizedText remindersCleared{
    "studentPayments.remindersCleared",
    "تۆمارکردنی پارەدانێک هەموو بیرخستنەوەکانی پارەدانی ئەم قوتابییە دەسڕێتەوە، ئەوانەی قیستە دواکەوتووەکانی "
    "تریش.",
    "Recording a payment clears all of this student's payment reminders, also those of other overdue "
    "installments.",
    "يؤدي تسجيل دفعة إلى حذف جميع تذكيرات الدفع لهذا الطالب، ومنها تذكيرات الأقساط المتأخرة الأخرى."};
inline constexpr LocalizedText cancel{"studentPayments.cancel", "هەڵوەشاندنەوە", "Cancel", "إلغاء"};
inline constexpr LocalizedText savePayment{"studentPayments.savePayment", "پاشەکەوتکردنی پارەدان",
                                           "Save Payment", "حفظ الدفعة"};
// Shown in a message that also offers printReceipt as its action.
inline constexpr LocalizedText recorded{"studentPayments.recorded", "پارەدانەکە بە سەرکەوتوویی تۆمار کرا!",
                                        "Payment recorded successfully!", "تم تسجيل الدفعة بنجاح!"};
inline constexpr LocalizedText printReceipt{"studentPayments.printReceipt", "چاپکردنی پسوولە",
                                            "Print Receipt", "طباعة الإيصال"};
// %1 is the amount with its currency and %2 the day of payment. Both are isolated before they are
// inserted, so that a left-to-right amount keeps its order inside Arabic or Kurdish text.
inline constexpr LocalizedText lastPayment{"studentPayments.lastPayment",
                                           "دوایین پارەدانی تۆمارکراو: %1 لە %2",
                                           "Last payment recorded: %1 on %2", "آخر دفعة مسجلة: %1 بتاريخ %2"};

// The printed receipt.
inline constexpr LocalizedText receiptTitle{"studentPayments.receipt.title", "پسوولەی پارەدان",
                                            "Payment Receipt", "إيصال دفع"};
// Labels the transaction's id, printed as it is stored.
inline constexpr LocalizedText receiptNumber{"studentPayments.receipt.number", "ژمارەی پسوولە", "Receipt No.",
                                             "رقم الإيصال"};
inline constexpr LocalizedText receiptSchool{"studentPayments.receipt.school", "قوتابخانە", "School",
                                             "المدرسة"};
inline constexpr LocalizedText receiptStudent{"studentPayments.receipt.student", "قوتابی", "Student",
                                              "الطالب"};
inline constexpr LocalizedText receiptClass{"studentPayments.receipt.class", "پۆل", "Class", "الصف"};
inline constexpr LocalizedText receiptAmount{"studentPayments.receipt.amount", "بڕی دراو", "Amount Paid",
                                             "المبلغ المدفوع"};
// The day the installment was due, as opposed to receiptPaymentDate, the day on which it was paid.
inline constexpr LocalizedText receiptInstallment{"studentPayments.receipt.installment",
                                                  "وادەی پارەدانی قیست", "Installment Due Date",
                                                  "تاريخ استحقاق القسط"};
// Reads the same as paymentDate but has its own key, so the receipt can be reworded without
// touching the dialog.
inline constexpr LocalizedText receiptPaymentDate{"studentPayments.receipt.paymentDate", "بەرواری پارەدان",
                                                  "Payment Date", "تاريخ الدفع"};
inline constexpr LocalizedText receiptNotes{"studentPayments.receipt.notes", "تێبینی", "Notes", "ملاحظات"};
// Labels the signed-in user's name or email at the time of printing; the name stored with the
// payment is used when neither is known.
inline constexpr LocalizedText receiptRecordedBy{"studentPayments.receipt.recordedBy", "تۆمارکراو لەلایەن",
                                                 "Recorded By", "مسجل بواسطة"};

// An entry left out here still works where it is used by name, but code that walks this array does
// not see it, so a new text needs a line here too. The size is deduced from the list. The entries
// are inline, so each has one address in the whole program, and pointers to them can be compared.
inline constexpr std::array all{
    &searchHint,         &clearSearch,        &noStudentsFound, &unknownClass,     &classLabel,
    &classHint,          &loadingClasses,     &studentLabel,    &studentHint,      &selectClassFirst,
    &selectPrompt,       &noPaymentData,      &noPlan,          &noPlanHint,       &planHeading,
    &privatePlan,        &totalDue,           &totalPaid,       &balance,          &breakdown,
    &overdueRule,        &installmentTitle,   &amountDue,       &amountPaid,       &balanceLine,
    &recordPayment,      &privatePlanButton,  &recordTitle,     &amountField,      &enterAmount,
    &validAmount,        &notesField,         &paymentDate,     &remindersCleared, &cancel,
    &savePayment,        &recorded,           &printReceipt,    &lastPayment,      &receiptTitle,
    &receiptNumber,      &receiptSchool,      &receiptStudent,  &receiptClass,     &receiptAmount,
    &receiptInstallment, &receiptPaymentDate, &receiptNotes,    &receiptRecordedBy};

} // namespace orvella::features::payments::students::texts
