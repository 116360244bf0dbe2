/*
 * Holds the wording of the year-end page as compile-time constants, each made of a lookup key
 * followed by the Kurdish, English and Arabic text, in that order. The constants are grouped as
 * the page is: shared texts, promotion, archiving, undoing a move and clean-up. Some texts carry
 * the markers %1, %2 and %3, which the code that shows them must fill, and whose meaning differs
 * from text to text. The array at the end gathers the address of each constant, so the whole set
 * can be walked without naming its members.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::admin::year_end::texts {

using core::LocalizedText;

// One term per concept (Kurdish / Arabic): Cancel «هەڵوەشاندنەوە» / «إلغاء»; Confirm … «دووپاتکردنەوەی …» /
// «تأكيد …»; the archived status «ئەرشیفکراو» / «مؤرشف»; Failed to … «… سەرکەوتوو نەبوو» / «فشل …».

// The page
inline constexpr LocalizedText loading{"yearEnd.loading", "بار دەکرێت...", "Loading...", "جارٍ التحميل..."};
// Neighbouring string literals are joined into one field. A comma slipped between two pieces would
// push the rest into the next language's place, and a piece that ends in the middle of a sentence
// needs its trailing space, or two words run together.
inline constexpr LocalizedText unavailable{
    "yearEnd.unavailable",
    "بەڕێوەبردنی کۆتایی ساڵی خوێندن بەردەست نییە بەهۆی هەڵەیەک لە ڕێکخستنەکاندا. تکایە پەیوەندی بە تیمی "
    "پشتگیرییەوە بکە.",
    "Year End Management is unavailable due to a configuration error. Please contact support.",
    "إدارة نهاية العام الدراسي غير متاحة بسبب خطأ في الإعدادات. يرجى التواصل مع فريق الدعم."};
// Names the cause, a missing school identifier, and says that the features are disabled, whereas
// the text above speaks only of a configuration error and sends the user to support.
inline constexpr LocalizedText schoolIdMissing{
    "yearEnd.schoolIdMissing",
    "هەڵەی مەترسیدار: ناسنامەی قوتابخانە نەدۆزرایەوە. تایبەتمەندییەکانی کۆتایی ساڵ ناچالاک کراون.",
    "CRITICAL: School Identifier missing. Year End features are disabled.",
    "خطأ حرج: معرّف المدرسة مفقود. ميزات نهاية العام معطّلة."};
// %1 takes the reason for the failure and stands last in all three languages, so a long reason
// does not split the sentence. The key is ordered differently from the constant's name
// (error.fetchClasses), so searching for one does not find the other.
inline constexpr LocalizedText errorFetchingClasses{"yearEnd.error.fetchClasses",
                                                    "هەڵە لە هێنانی پۆلەکان: %1",
                                                    "Error fetching classes: %1", "خطأ في جلب الصفوف: %1"};
// The same pattern as for classes, under a key of its own, so the user can tell which of the two
// reads failed.
inline constexpr LocalizedText errorFetchingStudents{"yearEnd.error.fetchStudents",
                                                     "هەڵە لە هێنانی قوتابیان: %1",
                                                     "Error fetching students: %1", "خطأ في جلب الطلاب: %1"};
// Wording for a class that has no name. Placed in a quoted marker such as the one in
// promoteListLine, it gives: Students in "Unnamed Class" (4 found):
inline constexpr LocalizedText unnamedClass{"yearEnd.unnamedClass", "پۆلی بێناو", "Unnamed Class",
                                            "صف بدون اسم"};
// The translations follow the sense, not the letters: the Arabic says "not specified" where the
// English has the abbreviation.
inline constexpr LocalizedText notApplicable{"yearEnd.notApplicable", "نییە", "N/A", "غير محدد"};
inline constexpr LocalizedText unnamedStudent{"yearEnd.unnamedStudent", "قوتابیی بێناو", "Unnamed Student",
                                              "طالب بدون اسم"};
// The key names no card, since the word is the same whichever action is being called off.
inline constexpr LocalizedText cancel{"yearEnd.cancel", "هەڵوەشاندنەوە", "Cancel", "إلغاء"};

// Promotion
inline constexpr LocalizedText promoteHeading{"yearEnd.promote.heading", "گواستنەوەی قوتابیان بۆ پۆلی دواتر",
                                              "Promote Students to Next Class",
                                              "ترفيع الطلاب إلى الصف التالي"};
// Source and target each have a label, which names the field, and a hint, which asks for a choice.
// The words in brackets are the ones the messages below use for the two classes, so they have to
// change together.
inline constexpr LocalizedText fromLabel{"yearEnd.promote.from", "لە پۆل (سەرچاوە)", "From Class (Source)",
                                         "من الصف (المصدر)"};
inline constexpr LocalizedText fromHint{"yearEnd.promote.fromHint", "پۆلی سەرچاوە هەڵبژێرە",
                                        "Select Source Class", "اختر الصف المصدر"};
inline constexpr LocalizedText toLabel{"yearEnd.promote.to", "بۆ پۆل (مەبەست)", "To Class (Target)",
                                       "إلى الصف (الهدف)"};
inline constexpr LocalizedText toHint{"yearEnd.promote.toHint", "پۆلی مەبەست هەڵبژێرە", "Select Target Class",
                                      "اختر الصف الهدف"};
// An alternative to toHint for the time when no source is chosen: it sends the user to the other
// field instead of asking for a target.
inline constexpr LocalizedText selectSourceFirst{"yearEnd.promote.sourceFirst", "سەرەتا سەرچاوە هەڵبژێرە",
                                                 "Select source first", "اختر المصدر أولًا"};
// Says outright that the whole source class moves; the wording offers no choice of single
// students.
inline constexpr LocalizedText promoteButton{
    "yearEnd.promote.button", "گواستنەوەی هەموو قوتابیانی پۆلی سەرچاوە",
    "Promote All Students in Source Class", "ترفيع جميع طلاب الصف المصدر"};
// Here %1 is the class name and %2 the count, so class 9A with 28 students reads: Students in "9A"
// (28 found): The confirmation below has the count first, so arguments cannot be copied from one
// to the other.
inline constexpr LocalizedText promoteListLine{
    "yearEnd.promote.list",
    "قوتابیانی \"%1\" (%2 دۆزرایەوە):", "Students in \"%1\" (%2 found):", "الطلاب في \"%1\" (عُثر على %2):"};
// Covers two situations with one sentence, a chosen class without active students and no chosen
// class at all, so it stays true in both.
inline constexpr LocalizedText promoteEmpty{
    "yearEnd.promote.empty",
    "هیچ قوتابییەکی چالاک لە پۆلی سەرچاوەی هەڵبژێردراودا نەدۆزرایەوە، یان هیچ پۆلێکی سەرچاوە هەڵنەبژێردراوە.",
    "No active students found in selected source class or no source class selected.",
    "لم يُعثر على طلاب نشطين في الصف المصدر المحدد، أو لم يُحدَّد صف مصدر."};
// One message for either gap: it names both fields, so it fits whether the source, the target or
// both are missing.
inline constexpr LocalizedText selectBoth{
    "yearEnd.promote.selectBoth", "تکایە هەردوو پۆلی سەرچاوە و مەبەست هەڵبژێرە.",
    "Please select both source and target classes.", "يرجى اختيار الصفين المصدر والهدف كليهما."};
// Promoting a class into itself would change nobody's class, so this refusal is worded separately
// from a missing choice.
inline constexpr LocalizedText sameClass{"yearEnd.promote.same", "پۆلی سەرچاوە و مەبەست نابێت یەک پۆل بن.",
                                         "Source and target classes cannot be the same.",
                                         "لا يمكن أن يكون الصف المصدر والصف الهدف الصفَّ نفسه."};
// For an attempt to promote from an empty class. Unlike promoteEmpty it does not mention a missing
// choice, so it is only accurate once a source is known to be selected.
inline constexpr LocalizedText noStudentsToPromote{
    "yearEnd.promote.none", "هیچ قوتابییەک لە پۆلی سەرچاوەدا نییە بۆ گواستنەوە.",
    "No students in source class to promote.", "لا يوجد طلاب في الصف المصدر لترفيعهم."};
inline constexpr LocalizedText confirmPromotionTitle{
    "yearEnd.promote.confirmTitle", "دووپاتکردنەوەی گواستنەوە", "Confirm Promotion", "تأكيد الترفيع"};
// %1 is the count, %2 the source and %3 the target: 28, 9A and 10A give "promote all 28 student(s)
// from class "9A" to class "10A"". Swapping %2 and %3 would still read well but would ask the user
// to approve the opposite move.
inline constexpr LocalizedText confirmPromotionText{
    "yearEnd.promote.confirmText",
    "دڵنیایت کە دەتەوێت هەموو %1 قوتابییەکە لە پۆلی \"%2\" بگوازیتەوە بۆ پۆلی \"%3\"؟",
    "Are you sure you want to promote all %1 student(s) from class \"%2\" to class \"%3\"?",
    "هل أنت متأكد من ترفيع جميع الطلاب (%1) من الصف \"%2\" إلى الصف \"%3\"؟"};
// The short verb for the confirming button. Its key ends in "confirm", while promoteButton, the
// longer text, has the key ending in "button".
inline constexpr LocalizedText promote{"yearEnd.promote.confirm", "گواستنەوە", "Promote", "ترفيع"};
// %1 is the number of students moved. The Arabic puts it after the verb, not at the start, which
// is why the number is a marker and not glued to the front of the text.
inline constexpr LocalizedText promoted{"yearEnd.promote.done", "%1 قوتابی بە سەرکەوتوویی گوازرانەوە!",
                                        "%1 students promoted successfully!", "تم ترفيع %1 من الطلاب بنجاح!"};
// %1 is a reason here, not a count as in the success text just above.
inline constexpr LocalizedText errorPromoting{"yearEnd.promote.error", "هەڵە لە گواستنەوەی قوتابیان: %1",
                                              "Error promoting students: %1", "خطأ في ترفيع الطلاب: %1"};

// Archiving
inline constexpr LocalizedText archiveHeading{
    "yearEnd.archive.heading", "دەرچوون/ئەرشیفکردنی قوتابیانی ساڵی کۆتایی",
    "Graduate/Archive Final Year Students", "تخريج/أرشفة طلاب السنة النهائية"};
// The label carries the whole instruction, so the hint that follows can be the single word
// "Class". Shown without its label, the hint would not say what the choice is for.
inline constexpr LocalizedText archiveLabel{
    "yearEnd.archive.label", "ئەو پۆلە هەڵبژێرە کە قوتابییەکانی ئەرشیف دەکرێن",
    "Select Class to Archive Students From", "اختر الصف لأرشفة طلابه"};
inline constexpr LocalizedText archiveHint{"yearEnd.archive.hint", "پۆل", "Class", "الصف"};
inline constexpr LocalizedText archiveButton{
    "yearEnd.archive.button", "ئەرشیفکردنی هەموو قوتابیانی پۆلی هەڵبژێردراو",
    "Archive All Students in Selected Class", "أرشفة جميع طلاب الصف المحدد"};
// As in promoteListLine, the name comes first and the count second. The sentence adds "active" and
// "to be archived", so the list shown under it should hold just the students the action will
// touch.
inline constexpr LocalizedText archiveListLine{"yearEnd.archive.list",
                                               "قوتابییە چالاکەکانی \"%1\" کە ئەرشیف دەکرێن (%2 دۆزرایەوە):",
                                               "Active students in \"%1\" to be archived (%2 found):",
                                               "الطلاب النشطون في \"%1\" الذين ستتم أرشفتهم (عُثر على %2):"};
// Again one sentence for both an empty class and no choice, differing from promoteEmpty in that it
// speaks of a selected class, because archiving has no source and target.
inline constexpr LocalizedText archiveEmpty{
    "yearEnd.archive.empty",
    "هیچ قوتابییەکی چالاک لە پۆلی هەڵبژێردراودا نەدۆزرایەوە، یان هیچ پۆلێک هەڵنەبژێردراوە.",
    "No active students found in selected class or no class selected.",
    "لم يُعثر على طلاب نشطين في الصف المحدد، أو لم يُحدَّد صف."};
// For an attempt without any class chosen; noStudentsToArchive is the counterpart for a class that
// is chosen but has no active students.
inline constexpr LocalizedText selectArchiveClass{
    "yearEnd.archive.select", "تکایە پۆلێک هەڵبژێرە بۆ ئەرشیفکردنی قوتابییەکانی.",
    "Please select a class to archive students from.", "يرجى اختيار صف لأرشفة طلابه."};
inline constexpr LocalizedText noStudentsToArchive{
    "yearEnd.archive.none", "هیچ قوتابییەکی چالاک لە پۆلی هەڵبژێردراودا نییە بۆ ئەرشیفکردن.",
    "No active students in the selected class to archive.", "لا يوجد طلاب نشطون في الصف المحدد لأرشفتهم."};
inline constexpr LocalizedText confirmArchivalTitle{
    "yearEnd.archive.confirmTitle", "دووپاتکردنەوەی ئەرشیفکردن", "Confirm Archival", "تأكيد الأرشفة"};
// %1 is the count and %2 the class. The quoted status has to match the term fixed at the top of
// this header in each language, because the user will look for that same word on the students
// afterwards. The quotation marks are escaped since they are part of the text.
inline constexpr LocalizedText confirmArchivalText{
    "yearEnd.archive.confirmText",
    "دڵنیایت کە دەتەوێت هەموو %1 قوتابییەکەی پۆلی \"%2\" ئەرشیف بکەیت؟ دۆخیان دەکرێتە \"ئەرشیفکراو\".",
    "Are you sure you want to archive all %1 student(s) from class \"%2\"? Their status will be set to "
    "\"archived\".",
    "هل أنت متأكد من أرشفة جميع الطلاب (%1) من الصف \"%2\"؟ ستصبح حالتهم \"مؤرشف\"."};
// The confirming button repeats the object, "Archive Students", so it can be understood without
// reading the question above it.
inline constexpr LocalizedText archiveStudents{"yearEnd.archive.confirm", "ئەرشیفکردنی قوتابیان",
                                               "Archive Students", "أرشفة الطلاب"};
// %1 counts the archived students, so 31 gives "31 students archived successfully!".
inline constexpr LocalizedText archived{"yearEnd.archive.done", "%1 قوتابی بە سەرکەوتوویی ئەرشیف کران!",
                                        "%1 students archived successfully!",
                                        "تمت أرشفة %1 من الطلاب بنجاح!"};
inline constexpr LocalizedText errorArchiving{"yearEnd.archive.error", "هەڵە لە ئەرشیفکردنی قوتابیان: %1",
                                              "Error archiving students: %1", "خطأ في أرشفة الطلاب: %1"};

// Undo of a move
inline constexpr LocalizedText undo{"yearEnd.undo", "گەڕاندنەوە", "Undo", "تراجع"};
// For a complete undo: the text mentions nobody left behind, so it holds only when every moved
// student was restored.
inline constexpr LocalizedText undone{"yearEnd.undo.done", "%1 قوتابی وەک خۆیان گەڕێنرانەوە.",
                                      "%1 students are back as they were.", "أُعيد %1 من الطلاب كما كانوا."};
// %1 counts the students put back and %2 those left alone because their data changed after the
// move. Of 30 moved students, 2 of them edited since, it reads 28 and 2; together the numbers
// account for the whole move.
inline constexpr LocalizedText undonePartly{
    "yearEnd.undo.partly",
    "%1 قوتابی وەک خۆیان گەڕێنرانەوە؛ %2 قوتابی وەک خۆیان جێهێڵران، چونکە لە دوای گواستنەوەکە گۆڕدراون.",
    "%1 students are back as they were; %2 were left as they are because they changed since the move.",
    "أُعيد %1 من الطلاب كما كانوا؛ وتُرك %2 على حالهم لأنهم تغيّروا بعد النقل."};
// %1 is the reason. The text says "the move" and not promotion or archiving, so it suits either.
inline constexpr LocalizedText errorUndoing{"yearEnd.undo.error", "نەتوانرا گواستنەوەکە بگەڕێنرێتەوە: %1",
                                            "Could not undo the move: %1", "تعذّر التراجع عن النقل: %1"};

// Clean-up
inline constexpr LocalizedText cleanupHeading{"yearEnd.cleanup.heading",
                                              "سڕینەوەی زانیارییەکانی ساڵی ڕابردوو", "Clear Past Year Data",
                                              "مسح بيانات العام الماضي"};
// Lists five kinds of data: announcements, homework, gallery albums, student payments and chats.
// confirmDeletionText lists the same five, so a change in what is deleted has to reach both texts
// in all three languages.
inline constexpr LocalizedText cleanupWarning{
    "yearEnd.cleanup.warning",
    "ئاگاداری: ئەمە بە یەکجاری هەموو ڕاگەیاندنەکان، ئەرکەکانی ماڵەوە، ئەلبومەکانی گەلەری، پارەدانەکانی "
    "قوتابیان و "
    "ناوەڕۆکی هەموو گفتوگۆ گرووپی و تایبەتییەکانی هەموو قوتابخانەکە دەسڕێتەوە.",
    "WARNING: This will permanently delete all announcements, homework, gallery albums, student payments, "
    "and the "
    "content of all group and private chats for the entire school.",
    "تحذير: سيؤدي هذا إلى الحذف النهائي لجميع الإعلانات والواجبات المنزلية وألبومات المعرض ومدفوعات الطلاب "
    "ومحتوى "
    "جميع المحادثات الجماعية والخاصة للمدرسة بأكملها."};
// Worded exactly like cleanupHeading but under its own key, so the button can be reworded without
// touching the card's title.
inline constexpr LocalizedText cleanupButton{"yearEnd.cleanup.button", "سڕینەوەی زانیارییەکانی ساڵی ڕابردوو",
                                             "Clear Past Year Data", "مسح بيانات العام الماضي"};
inline constexpr LocalizedText confirmDeletionTitle{"yearEnd.cleanup.confirmTitle",
                                                    "دووپاتکردنەوەی سڕینەوەی زانیاری",
                                                    "Confirm Data Deletion", "تأكيد حذف البيانات"};
// Adds to the card's warning that the action cannot be reversed, which matches this header: the
// undo texts speak of a move, and none of them covers deletion.
inline constexpr LocalizedText confirmDeletionText{
    "yearEnd.cleanup.confirmText",
    "ئەم کارە ناگەڕێتەوە و بە یەکجاری هەموو ڕاگەیاندنەکان، ئەرکەکانی ماڵەوە، ئەلبومەکانی گەلەری، "
    "پارەدانەکانی "
    "قوتابیان و نامەکانی گفتوگۆی قوتابخانەکەت دەسڕێتەوە. بە تەواوی دڵنیایت کە دەتەوێت بەردەوام بیت؟",
    "This action is irreversible and will permanently delete all announcements, homework, gallery albums, "
    "student "
    "payments, and chat messages for your school. Are you absolutely sure you want to proceed?",
    "هذا الإجراء لا يمكن التراجع عنه وسيحذف نهائيًا جميع الإعلانات والواجبات المنزلية وألبومات المعرض "
    "ومدفوعات "
    "الطلاب ورسائل المحادثات لمدرستك. هل أنت متأكد تمامًا من أنك تريد المتابعة؟"};
// Spells out the consequence instead of a plain "Yes", so the answer cannot be mistaken for a
// harmless one.
inline constexpr LocalizedText confirmDelete{"yearEnd.cleanup.confirm", "بەڵێ، هەموو زانیارییەکان بسڕەوە",
                                             "Yes, Delete All Data", "نعم، احذف جميع البيانات"};
// Reports only that the process has begun and may take minutes. It must not be read or reworded as
// a sign that the data is already gone.
inline constexpr LocalizedText cleanupStarted{
    "yearEnd.cleanup.started", "پرۆسەی پاککردنەوەی زانیارییەکان دەستی پێکرد. لەوانەیە چەند خولەکێک بخایەنێت.",
    "Data cleanup process has started. This may take a few minutes.",
    "بدأت عملية تنظيف البيانات. قد يستغرق ذلك بضع دقائق."};
// The counterpart of cleanupStarted: it concerns a failure to start, with the reason in %1, and
// says nothing of a process that fails later on.
inline constexpr LocalizedText cleanupFailed{
    "yearEnd.cleanup.error", "دەستپێکردنی پرۆسەی پاککردنەوەی زانیارییەکان سەرکەوتوو نەبوو: %1",
    "Failed to start the data cleanup process: %1", "فشل بدء عملية تنظيف البيانات: %1"};

// Kept by hand in the order of declaration: a text added above but forgotten here still compiles
// and is simply absent from any walk over the set. The element type and length are deduced, so no
// count needs updating. The constants are inline, so these addresses are the same in every source
// file that includes the header.
inline constexpr std::array all{&loading,
                                &unavailable,
                                &schoolIdMissing,
                                &errorFetchingClasses,
                                &errorFetchingStudents,
                                &unnamedClass,
                                &notApplicable,
                                &unnamedStudent,
                                &cancel,
                                &promoteHeading,
                                &fromLabel,
                                &fromHint,
                                &toLabel,
                                &toHint,
                                &selectSourceFirst,
                                &promoteButton,
                                &promoteListLine,
                                &promoteEmpty,
                                &selectBoth,
                                &sameClass,
                                &noStudentsToPromote,
                                &confirmPromotionTitle,
                                &confirmPromotionText,
                                &promote,
                                &promoted,
                                &errorPromoting,
                                &archiveHeading,
                                &archiveLabel,
                                &archiveHint,
                                &archiveButton,
                                &archiveListLine,
                                &archiveEmpty,
                                &selectArchiveClass,
                                &noStudentsToArchive,
                                &confirmArchivalTitle,
                                &confirmArchivalText,
                                &archiveStudents,
                                &archived,
                                &errorArchiving,
                                &undo,
                                &undone,
                                &undonePartly,
                                &errorUndoing,
                                &cleanupHeading,
                                &cleanupWarning,
                                &cleanupButton,
                                &confirmDeletionTitle,
                                &confirmDeletionText,
                                &confirmDelete,
                                &cleanupStarted,
                                &cleanupFailed};

} // namespace orvella::features::admin::year_end::texts
