/*
 * Holds the wording of the payment plan screens as compile-time constants, each with a key
 * followed by its Kurdish, English and Arabic text, in that order. Code hands a constant to a
 * TextBinder, either to bind it to a widget or to get the text in the current language, and fills
 * placeholders such as %1 afterwards with arg(). The constants are inline, so each is one object
 * throughout the program and the pointers in the closing table mean the same objects everywhere. A
 * new text needs both its definition and an entry in that table.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::payments::plans::texts {

using core::LocalizedText;

// One term per concept (Kurdish / Arabic): due date «وادەی پارەدان» / «تاريخ الاستحقاق»; currency «جۆری دراو»
// / «العملة» (a bare «دراو» reads "paid"); Retry «دووبارە هەوڵ بدەرەوە».

// The plan list.
inline constexpr LocalizedText noPlans{
    "payments.plans.none", "هیچ پلانێکی پارەدان نەدۆزرایەوە.\nبۆ دروستکردنی پلانێک کرتە لە دوگمەی \"+\" بکە.",
    "No payment plans found.\nClick the \"+\" button to create one.",
    "لم يتم العثور على خطط دفع.\nانقر على زر \"+\" لإنشاء خطة."};
// %1 is the total and %2 the number of classes, in all three languages. The numbers, not the
// positions, decide which value goes where, so a translation may swap them but must keep both.
inline constexpr LocalizedText planSummary{"payments.plans.summary", "کۆ: %1 | بۆ %2 پۆل",
                                           "Total: %1 | Applies to %2 class(es)",
                                           "الإجمالي: %1 | عدد الصفوف المشمولة: %2"};
// Worded like editPlanTitle in each language but kept under its own key, so rewording one leaves
// the other as it was.
inline constexpr LocalizedText editPlan{"payments.plans.edit", "دەستکاریکردنی پلان", "Edit Plan",
                                        "تعديل الخطة"};
// Names the action in full, while remove below is the bare verb. Their keys differ too: "delete"
// here and "remove" there.
inline constexpr LocalizedText deletePlan{"payments.plans.delete", "سڕینەوەی پلان", "Delete Plan",
                                          "حذف الخطة"};
inline constexpr LocalizedText confirmDeletion{"payments.plans.confirmDeletion", "دووپاتکردنەوەی سڕینەوە",
                                               "Confirm Deletion", "تأكيد الحذف"};
// %1 is the plan's name. The quotation marks around it belong to the text, so the caller passes
// the bare name: with Autumn the question speaks of the payment plan "Autumn".
inline constexpr LocalizedText confirmDeletionText{
    "payments.plans.confirmDeletionText",
    "دڵنیایت لە سڕینەوەی هەمیشەیی پلانی پارەدانی \"%1\"؟ ئەم کارە ناگەڕێتەوە.",
    "Are you sure you want to permanently delete the payment plan \"%1\"? This action cannot be undone.",
    "هل أنت متأكد من أنك تريد حذف خطة الدفع \"%1\" نهائيًا؟ لا يمكن التراجع عن هذا الإجراء."};
inline constexpr LocalizedText cancel{"payments.plans.cancel", "هەڵوەشاندنەوە", "Cancel", "إلغاء"};
// The constant cannot be called delete, which is a C++ keyword.
inline constexpr LocalizedText remove{"payments.plans.remove", "سڕینەوە", "Delete", "حذف"};
// The quotation marks are part of this text as well, and the name has to be at hand after the plan
// itself is gone.
inline constexpr LocalizedText planDeleted{"payments.plans.deleted", "\"%1\" سڕایەوە.",
                                           "\"%1\" has been deleted.", "تم حذف \"%1\"."};
// %1 is the reason for the failure, placed after the colon in each language, so it should read as
// a phrase of its own.
inline constexpr LocalizedText deleteFailed{"payments.plans.deleteFailed", "هەڵە لە سڕینەوەی پلان: %1",
                                            "Error deleting plan: %1", "خطأ في حذف الخطة: %1"};

// The form both editors share.
inline constexpr LocalizedText planDetails{"payments.plans.details", "وردەکارییەکانی پلان", "Plan Details",
                                           "تفاصيل الخطة"};
// The asterisk marks a field that must be filled in. It is part of the label in each language,
// here and in totalAmount, while currency carries none.
inline constexpr LocalizedText planName{"payments.plans.name", "ناوی پلان *", "Plan Name *", "اسم الخطة *"};
inline constexpr LocalizedText totalAmount{"payments.plans.total", "کۆی بڕی پارە *", "Total Amount *",
                                           "المبلغ الإجمالي *"};
inline constexpr LocalizedText currency{"payments.plans.currency", "جۆری دراو", "Currency", "العملة"};
// The message for an empty planName field; enterTotal does the same for totalAmount. Each starred
// label thus has its own request to the user.
inline constexpr LocalizedText enterPlanName{"payments.plans.enterName", "تکایە ناوێک بۆ پلانەکە بنووسە",
                                             "Please enter a plan name", "يرجى إدخال اسم الخطة"};
inline constexpr LocalizedText enterTotal{"payments.plans.enterTotal", "تکایە کۆی بڕی پارە بنووسە",
                                          "Please enter a total amount", "يرجى إدخال المبلغ الإجمالي"};
inline constexpr LocalizedText installments{"payments.plans.installments", "قیستەکان", "Installments",
                                            "الأقساط"};
inline constexpr LocalizedText installmentCount{"payments.plans.count", "ژمارەی قیستەکان",
                                                "No. of Installments", "عدد الأقساط"};
// %1 is the number 3, written by the locale.
inline constexpr LocalizedText installmentCountHint{"payments.plans.countHint", "بۆ نموونە، %1", "e.g., %1",
                                                    "مثلًا، %1"};
// %1 is the upper limit, which is itself still allowed: with a limit of 12, a plan of 12
// installments fits and one of 13 does not. Passing the limit in keeps the number out of the
// translations.
inline constexpr LocalizedText tooManyInstallments{
    "payments.plans.tooMany", "پلانێک دەتوانێت لانیزۆر %1 قیستی هەبێت.",
    "A plan has at most %1 installments.", "تحتوي الخطة على %1 قسطًا على الأكثر."};
// Stands in for the installment fields as long as no count has been entered, since the count
// decides how many fields there are.
inline constexpr LocalizedText enterCount{
    "payments.plans.enterCount", "ژمارەیەک بنووسە بۆ دروستکردنی خانەی قیستەکان.",
    "Enter a number to generate installment fields.", "أدخل رقمًا لإنشاء حقول الأقساط."};
// %1 is the installment's number as people count, so the first field reads "Installment 1 Amount";
// a caller with an index from 0 has to add one.
inline constexpr LocalizedText installmentAmount{"payments.plans.installmentAmount", "بڕی قیستی %1",
                                                 "Installment %1 Amount", "مبلغ القسط %1"};
inline constexpr LocalizedText dueDate{"payments.plans.dueDate", "وادەی پارەدان", "Due Date",
                                       "تاريخ الاستحقاق"};
// Tells the user a rule about time: an unpaid installment due on the 10th is overdue as soon as
// the 10th begins, not when it ends. The wording has to change together with the code that works
// out the status.
inline constexpr LocalizedText overdueFromDueDay{
    "payments.plans.overdueFromDueDay", "قیستێکی نەدراو لە یەکەم ساتی ڕۆژی وادەکەیەوە بە دواکەوتوو دادەنرێت.",
    "An unpaid installment counts as overdue from the first moment of its due day.",
    "يُعدّ القسط غير المدفوع متأخرًا منذ اللحظة الأولى من يوم استحقاقه."};
// %1 names the installments that share a day, so it stands for two or more. The compiler joins the
// neighbouring string pieces without adding anything, so the space at the end of a piece is what
// keeps its last word apart from the next one.
inline constexpr LocalizedText sameDayWarning{
    "payments.plans.sameDay",
    "ئاگاداری: وادەی قیستەکانی %1 هەمان ڕۆژە، بۆیە یەک بڕی دراویان هاوبەشە: پارەدانێک بۆ یەکێکیان بۆ "
    "هەموویان دەژمێردرێت.",
    "Warning: installments %1 are due on the same day, so they then share one paid sum: a payment against "
    "one of "
    "them counts for each of them.",
    "تحذير: الأقساط %1 مستحقة في اليوم نفسه، لذا تتشارك مبلغًا مدفوعًا واحدًا: الدفعة المسجلة لأحدها تُحتسب لكل "
    "منها."};

// The class-wide plan editor.
inline constexpr LocalizedText createPlanTitle{"payments.plans.createTitle", "دروستکردنی پلانێکی نوێ",
                                               "Create New Plan", "إنشاء خطة جديدة"};
// The title for changing an existing plan; createPlanTitle is its counterpart for a new one. The
// private editor has a single title for both cases instead.
inline constexpr LocalizedText editPlanTitle{"payments.plans.editTitle", "دەستکاریکردنی پلان", "Edit Plan",
                                             "تعديل الخطة"};
// PlanPage shows this as the tooltip of its back button, so it appears in the private editor too.
// It warns that leaving drops what was typed.
inline constexpr LocalizedText back{"payments.plans.back", "گەڕانەوە بێ پاشەکەوتکردن", "Back without saving",
                                    "رجوع دون حفظ"};
inline constexpr LocalizedText applyToClasses{"payments.plans.applyToClasses", "بەکارهێنان بۆ پۆلەکان",
                                              "Apply to Classes", "تطبيق على الصفوف"};
// Besides explaining the choice, it promises that discounts and fees for single students can
// follow later, so it depends on that feature staying available.
inline constexpr LocalizedText applyToClassesText{
    "payments.plans.applyToClassesText",
    "ئەم پلانی پارەدانە هەموو قوتابیانی ئەو پۆلانە دەگرێتەوە کە لە خوارەوە هەڵیاندەبژێریت. دواتر دەتوانیت "
    "داشکاندن یان کرێی تایبەت بە قوتابییەک دابنێیت.",
    "This payment plan will apply to all students in the "
    "classes you select below. You can set student-specific "
    "discounts or fees later.",
    "ستنطبق خطة الدفع هذه على جميع الطلاب في الصفوف التي "
    "تختارها أدناه. يمكنك تحديد خصومات أو رسوم خاصة بكل طالب "
    "لاحقًا."};
// %1 is the number of classes chosen so far, so the text has to be set again after each change:
// with 3 chosen it reads "Select Classes (3 selected)". selectClasses is the same phrase without
// the count.
inline constexpr LocalizedText selectClassesButton{
    "payments.plans.selectClassesButton", "هەڵبژاردنی پۆلەکان (%1 هەڵبژێردراو)",
    "Select Classes (%1 selected)", "اختيار الصفوف (المحددة: %1)"};
inline constexpr LocalizedText selectClasses{"payments.plans.selectClasses", "هەڵبژاردنی پۆلەکان",
                                             "Select Classes", "اختيار الصفوف"};
inline constexpr LocalizedText noAvailableClasses{
    "payments.plans.noAvailableClasses", "هیچ پۆلێکی بەردەست نییە بۆ دیاریکردن.",
    "No available classes to assign.", "لا توجد صفوف متاحة لتعيينها."};
inline constexpr LocalizedText done{"payments.plans.done", "تەواو", "Done", "تم"};
inline constexpr LocalizedText savePlan{"payments.plans.save", "پاشەکەوتکردنی پلانی پارەدان",
                                        "Save Payment Plan", "حفظ خطة الدفع"};
// Only for the class-wide plan; a private plan reports privatePlanSaved. Either one reaches
// awaitSave() by reference and is read after the write has finished, which works because these
// constants live as long as the program.
inline constexpr LocalizedText planSaved{"payments.plans.saved", "پلانی پارەدان بە سەرکەوتوویی پاشەکەوت کرا!",
                                         "Payment plan saved successfully!", "تم حفظ خطة الدفع بنجاح!"};
// Used by PlanPage::awaitSave(), so both editors show it when a write fails. %1 is the text made
// from the caught exception.
inline constexpr LocalizedText saveFailed{"payments.plans.saveFailed", "هەڵە لە پاشەکەوتکردنی پلان: %1",
                                          "Error saving plan: %1", "خطأ في حفظ الخطة: %1"};
// %1 is the reason the reading failed. The text also explains the block that follows from it: a
// class may belong to one plan only, and without the other plans nobody can tell which classes are
// already taken.
inline constexpr LocalizedText otherPlansFailed{
    "payments.plans.otherPlansFailed",
    "نەتوانرا پلانەکانی تر بخوێنرێنەوە: %1\nتا ئەوان نەخوێنرێنەوە، پۆلەکان هەڵنابژێردرێن و پلانەکە پاشەکەوت "
    "ناکرێت، "
    "بۆ ئەوەی هیچ پۆلێک نەکەوێتە ناو دوو پلانەوە.",
    "Could not read the other plans: %1\nUntil they are read, classes cannot be chosen and the plan cannot "
    "be "
    "saved, so that no class ends up in two plans.",
    "تعذّرت قراءة الخطط الأخرى: %1\nإلى أن تتم قراءتها لا يمكن اختيار الصفوف ولا حفظ الخطة، كي لا يقع أي صف "
    "في "
    "خطتين."};
inline constexpr LocalizedText retry{"payments.plans.retry", "دووبارە هەوڵ بدەرەوە", "Retry",
                                     "إعادة المحاولة"};

// The private plan editor.
inline constexpr LocalizedText privatePlanTitle{"payments.plans.privateTitle",
                                                "دروستکردن/دەستکاریکردنی پلانی تایبەت",
                                                "Create/Edit Private Plan", "إنشاء/تعديل خطة خاصة"};
// The heading of the form in the private editor. The student's name is isolated before it replaces
// %1, as a name may run in the other direction than the sentence around it.
inline constexpr LocalizedText planFor{"payments.plans.planFor", "پلان بۆ %1", "Plan for %1",
                                       "خطة الطالب %1"};
// Unlike planFor, this text becomes data: the private editor writes it into the name field, from
// where it is saved with the plan. %1 therefore gets the plain name, and rewording the text does
// not rename plans already stored.
inline constexpr LocalizedText defaultPrivateName{"payments.plans.defaultPrivateName", "پلانی %1",
                                                  "%1's Plan", "خطة %1"};
inline constexpr LocalizedText savePrivatePlan{"payments.plans.savePrivate", "پاشەکەوتکردنی پلانی تایبەت",
                                               "Save Private Plan", "حفظ الخطة الخاصة"};
inline constexpr LocalizedText privatePlanSaved{
    "payments.plans.privateSaved", "پلانی تایبەتی قوتابی بە سەرکەوتوویی پاشەکەوت کرا!",
    "Student's private plan saved successfully!", "تم حفظ الخطة الخاصة بالطالب بنجاح!"};

// Lists every text above once, in the order of definition, so code can walk through them all. The
// compiler works out the length but does not notice a missing entry, so a constant left out here
// is simply skipped by such a loop.
inline constexpr std::array all{&noPlans,
                                &planSummary,
                                &editPlan,
                                &deletePlan,
                                &confirmDeletion,
                                &confirmDeletionText,
                                &cancel,
                                &remove,
                                &planDeleted,
                                &deleteFailed,
                                &planDetails,
                                &planName,
                                &totalAmount,
                                &currency,
                                &enterPlanName,
                                &enterTotal,
                                &installments,
                                &installmentCount,
                                &installmentCountHint,
                                &tooManyInstallments,
                                &enterCount,
                                &installmentAmount,
                                &dueDate,
                                &overdueFromDueDay,
                                &sameDayWarning,
                                &createPlanTitle,
                                &editPlanTitle,
                                &back,
                                &applyToClasses,
                                &applyToClassesText,
                                &selectClassesButton,
                                &selectClasses,
                                &noAvailableClasses,
                                &done,
                                &savePlan,
                                &planSaved,
                                &saveFailed,
                                &otherPlansFailed,
                                &retry,
                                &privatePlanTitle,
                                &planFor,
                                &defaultPrivateName,
                                &savePrivatePlan,
                                &privatePlanSaved};

} // namespace orvella::features::payments::plans::texts
