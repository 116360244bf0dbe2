/*
 * Holds the wording of the student page and its dialogs as compile-time constants. Each one is a
 * key followed by the Kurdish, the English and the Arabic text, in that order; all four are plain
 * strings, so swapped places would still compile. Callers look a constant up for the current
 * language and then fill %1 or %2 with QString::arg, which means a marker has to stand in all
 * three texts or in none. The constants are inline, so each has one address in the whole program,
 * and the array at the end collects those addresses.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::admin::students::texts {

using core::LocalizedText;

// One term per concept (Kurdish / Arabic): the access code links a parent account, so it is «کۆدی دەستگەیشتن»
// / «رمز الوصول», never a sign-in code; linked parents are counted as accounts («هەژماری دایک و باوک»).

// The page
inline constexpr LocalizedText filterByClass{"students.filter.label", "پاڵاوتن بەپێی پۆل", "Filter by Class",
                                             "التصفية حسب الصف"};
// Placeholder of the filter box, seen while its index is -1, for instance before a class is
// chosen. chooseClass does the same for the pickers that classPicker() makes.
inline constexpr LocalizedText filterHint{"students.filter.hint", "پۆلێک هەڵبژێرە بۆ پاڵاوتن...",
                                          "Select a class to filter...", "اختر صفًا للتصفية..."};
// redraw() sets both tab captions again on each call, so a change of language reaches them without
// a binding.
inline constexpr LocalizedText activeTab{"students.tab.active", "قوتابییە چالاکەکان", "Active Students",
                                         "الطلاب النشطون"};
// archiveText quotes this caption word for word in all three languages; if one changes, the other
// has to follow, or the confirmation names a list that is not on the page.
inline constexpr LocalizedText archivedTab{"students.tab.archived", "قوتابییە ئەرشیفکراوەکان",
                                           "Archived Students", "الطلاب المؤرشفون"};
// Takes the place of the whole content once loading has ended without a school id, and stays. The
// adjacent literals are joined with nothing between them, so a piece that breaks between words
// needs its space at the end.
inline constexpr LocalizedText unavailable{
    "students.unavailable",
    "بەڕێوەبردنی قوتابیان بەردەست نییە بەهۆی هەڵەیەک لە ڕێکخستنەکاندا. تکایە پەیوەندی بە تیمی پشتگیرییەوە "
    "بکە.",
    "Student management is unavailable due to a configuration error. Please contact support.",
    "إدارة الطلاب غير متاحة بسبب خطأ في الإعدادات. يرجى التواصل مع فريق الدعم."};
// The passing counterpart of the text above: start() shows it as a message for ten seconds, while
// the error state remains on the page.
inline constexpr LocalizedText schoolIdMissing{
    "students.schoolIdMissing",
    "هەڵەی مەترسیدار: ناسنامەی قوتابخانە نەدۆزرایەوە. تایبەتمەندییەکانی قوتابیان ناچالاک کراون. پەیوەندی بە "
    "تیمی "
    "پشتگیرییەوە بکە.",
    "CRITICAL: School Identifier missing. Student features are disabled. Contact support.",
    "خطأ حرج: معرّف المدرسة مفقود. ميزات الطلاب معطّلة. تواصل مع فريق الدعم."};
// %1 takes the reason that failureText() words for the same locale. A reason "X" gives "Error
// fetching classes: X".
inline constexpr LocalizedText errorFetchingClasses{"students.error.fetchClasses",
                                                    "هەڵە لە هێنانی پۆلەکان: %1",
                                                    "Error fetching classes: %1", "خطأ في جلب الصفوف: %1"};
// Stands inside both lists as long as the school id is not confirmed. During loading it is set
// already, but the loading state is what the page shows.
inline constexpr LocalizedText listUnavailable{"students.list.unavailable", "لیستی قوتابیان بەردەست نییە.",
                                               "Student list unavailable.", "قائمة الطلاب غير متاحة."};
// Empty text of the active list while no class is chosen. It outranks noStudents, since without a
// class nothing was searched; the archived list needs no class and does without it.
inline constexpr LocalizedText selectClassToView{
    "students.list.selectClass", "تکایە پۆلێک هەڵبژێرە بۆ بینینی قوتابیان.",
    "Please select a class to view students.", "يرجى اختيار صف لعرض الطلاب."};
// %1 is one of the two status words below.
inline constexpr LocalizedText noStudents{"students.list.empty", "هیچ قوتابییەکی %1 لەم پۆلەدا نەدۆزرایەوە.",
                                          "No %1 students found in this class matching \"\".",
                                          "لم يُعثر على طلاب %1 في هذا الصف."};
// The status word as it stands in `students.list.empty`: Arabic puts it in the plural after «طلاب».
inline constexpr LocalizedText statusActive{"students.list.status.active", "چالاک", "active", "نشطين"};
// The Arabic ending differs from the one in archivedTab, because the word follows a preposition in
// the sentence here and stands in a title there. The two cannot be swapped.
inline constexpr LocalizedText statusArchived{"students.list.status.archived", "ئەرشیفکراو", "archived",
                                              "مؤرشفين"};
// Title form, capitalised and able to stand alone. nameOf() does not use it; for a missing name it
// returns thisStudent.
inline constexpr LocalizedText unnamedStudent{"students.row.unnamed", "قوتابیی بێناو", "Unnamed Student",
                                              "طالب بدون اسم"};
// The label and its colon are part of the text, so only the class name goes into %1: "7B" gives
// "Class: 7B".
inline constexpr LocalizedText classLine{"students.row.class", "پۆل: %1", "Class: %1", "الصف: %1"};
inline constexpr LocalizedText noClassAssigned{"students.row.noClass", "هیچ پۆلێک دیاری نەکراوە",
                                               "No Class Assigned", "لم يُعيَّن صف"};
inline constexpr LocalizedText accessCodeLine{"students.row.accessCode", "کۆدی دەستگەیشتن: %1",
                                              "Access Code: %1", "رمز الوصول: %1"};
// Worded as a value, not a sentence. Put in for %1 of accessCodeLine it gives "Access Code: Not
// generated".
inline constexpr LocalizedText notGenerated{"students.row.notGenerated", "دروست نەکراوە", "Not generated",
                                            "لم يُنشأ بعد"};
inline constexpr LocalizedText manageAccessCode{"students.row.manageCode",
                                                "بەڕێوەبردنی کۆدی دەستگەیشتنی قوتابی",
                                                "Manage Student Access Code", "إدارة رمز وصول الطالب"};
inline constexpr LocalizedText editStudent{"students.row.edit", "دەستکاریکردنی قوتابی", "Edit Student",
                                           "تعديل الطالب"};
inline constexpr LocalizedText archiveStudent{"students.row.archive", "ئەرشیفکردنی قوتابی", "Archive Student",
                                              "أرشفة الطالب"};
inline constexpr LocalizedText unarchiveStudent{"students.row.unarchive", "دەرهێنانی قوتابی لە ئەرشیف",
                                                "Unarchive Student", "إلغاء أرشفة الطالب"};
// Says both that the deletion is permanent and that it concerns an archived student; no text here
// offers to delete an active one.
inline constexpr LocalizedText deleteArchived{"students.row.delete", "سڕینەوەی هەمیشەیی قوتابیی ئەرشیفکراو",
                                              "Permanently Delete Archived Student",
                                              "حذف الطالب المؤرشف نهائيًا"};
// Label of the add button in view mode, where it is disabled but still visible. redraw() tests
// this before the class, so it also shows when both reasons hold.
inline constexpr LocalizedText disabledInViewMode{"students.fab.viewMode", "لە دۆخی بینیندا ناچالاکە",
                                                  "Disabled in View Mode", "معطّل في وضع العرض"};
// Shown in edit mode with no class chosen. The button is only muted then, so it can still be
// pressed, and the label says what is needed first.
inline constexpr LocalizedText selectClassToAdd{"students.fab.selectClass",
                                                "پۆلێک هەڵبژێرە بۆ زیادکردنی قوتابی",
                                                "Select a class to add a student", "اختر صفًا لإضافة طالب"};
inline constexpr LocalizedText addNewStudent{"students.fab.add", "زیادکردنی قوتابیی نوێ", "Add New Student",
                                             "إضافة طالب جديد"};
// classNameOf() gives it for a class without a name, and classNameById() also for an id that is
// not among the loaded classes.
inline constexpr LocalizedText unnamedClass{"students.unnamedClass", "پۆلی بێناو", "Unnamed Class",
                                            "صف بدون اسم"};
// nameOf() returns it for a student without a name, so it has to read well wherever a name goes
// into %1.
inline constexpr LocalizedText thisStudent{"students.thisStudent", "ئەم قوتابییە", "This student",
                                           "هذا الطالب"};

// Add and edit
inline constexpr LocalizedText addMissingConfiguration{
    "students.add.noConfig", "نەتوانرا قوتابی زیاد بکرێت: ڕێکخستن نییە.",
    "Cannot add student: Missing configuration.", "تعذّرت إضافة الطالب: الإعدادات مفقودة."};
// Longer form of selectClassToAdd: a full sentence that points to the dropdown, where that one is
// a button label.
inline constexpr LocalizedText selectClassFirst{
    "students.add.selectClassFirst", "تکایە سەرەتا پۆلێک لە لیستەکە هەڵبژێرە بۆ زیادکردنی قوتابی.",
    "Please select a class from the dropdown first to add a student.",
    "يرجى اختيار صف من القائمة أولًا لإضافة طالب."};
inline constexpr LocalizedText nameHint{"students.field.nameHint", "ناوی تەواوی قوتابی بنووسە",
                                        "Enter student's full name", "أدخل الاسم الكامل للطالب"};
// Has no marker and no colon: the class name does not go into the text, so a caller has to show it
// separately.
inline constexpr LocalizedText addingToClass{"students.add.addingTo", "زیاد دەکرێت بۆ ئەم پۆلە",
                                             "Adding to Class", "الإضافة إلى الصف"};
inline constexpr LocalizedText cancel{"students.cancel", "هەڵوەشاندنەوە", "Cancel", "إلغاء"};
inline constexpr LocalizedText saveStudent{"students.add.save", "پاشەکەوتکردنی قوتابی", "Save Student",
                                           "حفظ الطالب"};
inline constexpr LocalizedText enterName{"students.add.enterName", "تکایە ناوی قوتابی بنووسە.",
                                         "Please enter the student's name.", "يرجى إدخال اسم الطالب."};
// A whole sentence without a marker, fit to be shown by itself. The other general error texts,
// such as errorUpdating, are built the same way and cannot carry a reason.
inline constexpr LocalizedText errorAdding{"students.add.error", "هەڵە لە زیادکردنی قوتابی.",
                                           "Error adding student.", "خطأ في إضافة الطالب."};
inline constexpr LocalizedText editMissingConfiguration{
    "students.edit.noConfig", "نەتوانرا قوتابی دەستکاری بکرێت: ڕێکخستن نییە.",
    "Cannot edit student: Missing configuration.", "تعذّر تعديل الطالب: الإعدادات مفقودة."};
inline constexpr LocalizedText classesLoading{
    "students.edit.classesLoading", "پۆلەکان بار دەکرێن. تکایە دووبارە هەوڵ بدەرەوە.",
    "Classes are loading. Please try again.", "جارٍ تحميل الصفوف. يرجى المحاولة مرة أخرى."};
inline constexpr LocalizedText editTitle{"students.edit.title", "دەستکاریکردنی زانیارییەکانی قوتابی",
                                         "Edit Student Details", "تعديل بيانات الطالب"};
inline constexpr LocalizedText selectClass{"students.edit.selectClass", "پۆل هەڵبژێرە", "Select Class",
                                           "اختر الصف"};
// classPicker() sets it as placeholder, so it is seen only while the box has no current item: with
// no preselected class, or one that is not in the list.
inline constexpr LocalizedText chooseClass{"students.chooseClass", "پۆلێک هەڵبژێرە", "Choose a class",
                                           "اختر صفًا"};
inline constexpr LocalizedText saveChanges{"students.edit.save", "پاشەکەوتکردنی گۆڕانکارییەکان",
                                           "Save Changes", "حفظ التغييرات"};
// One text covers a missing name and a missing class, so it does not say which of the two was left
// out.
inline constexpr LocalizedText enterNameAndClass{
    "students.edit.enterNameAndClass", "تکایە ناو بنووسە و پۆلێک هەڵبژێرە.",
    "Please enter name and select a class.", "يرجى إدخال الاسم واختيار صف."};
inline constexpr LocalizedText errorUpdating{"students.edit.error", "هەڵە لە نوێکردنەوەی قوتابی.",
                                             "Error updating student.", "خطأ في تحديث الطالب."};

// Archive, unarchive, delete
inline constexpr LocalizedText actionNotAllowed{"students.notAllowed", "ئەم کارە ڕێگەپێدراو نییە.",
                                                "Action not allowed.", "الإجراء غير مسموح به."};
inline constexpr LocalizedText archiveTitle{"students.archive.title",
                                            "دووپاتکردنەوەی کار: ئەرشیفکردنی قوتابی",
                                            "Confirm Action: Archive Student", "تأكيد الإجراء: أرشفة الطالب"};
// The escaped quotation marks around %1 belong to the text, so the name goes in bare. The list
// named further on has to match archivedTab in each language.
inline constexpr LocalizedText archiveText{"students.archive.text",
                                           "دڵنیایت لە ئەرشیفکردنی قوتابی \"%1\"؟ دەگوازرێتەوە بۆ لیستی "
                                           "\"قوتابییە ئەرشیفکراوەکان\" و چیتر لە پۆلەکەیدا "
                                           "چالاک نابێت.",
                                           "Are you sure you want to archive the student \"%1\"? They will "
                                           "be moved to the \"Archived Students\" list and "
                                           "will no longer be active in their class.",
                                           "هل أنت متأكد من أرشفة الطالب \"%1\"؟ سيُنقل إلى قائمة \"الطلاب "
                                           "المؤرشفون\" ولن يكون نشطًا في صفه بعد الآن."};
// Past tense, so it fits only after the write has succeeded; errorArchiving is its counterpart,
// and both take the name in %1.
inline constexpr LocalizedText archived{"students.archive.done", "قوتابی \"%1\" ئەرشیف کرا.",
                                        "Student \"%1\" archived.", "تمت أرشفة الطالب \"%1\"."};
inline constexpr LocalizedText errorArchiving{"students.archive.error", "هەڵە لە ئەرشیفکردنی \"%1\".",
                                              "Error archiving \"%1\".", "خطأ في أرشفة \"%1\"."};
// Asks to try again before unarchiving because a class has to be picked in that step, and
// classPicker() offers only the classes already loaded.
inline constexpr LocalizedText unarchiveClassesLoading{
    "students.unarchive.classesLoading",
    "پۆلەکانی قوتابخانەکەت بار دەکرێن. تکایە پێش دەرهێنان لە ئەرشیف دووبارە هەوڵ بدەرەوە.",
    "Classes for your school are loading. Please try again before unarchiving.",
    "جارٍ تحميل صفوف مدرستك. يرجى المحاولة مرة أخرى قبل إلغاء الأرشفة."};
// %1 follows a colon and has no quotation marks, so the name stands as it is at the end of the
// title in all three languages.
inline constexpr LocalizedText unarchiveTitle{"students.unarchive.title", "دەرهێنانی قوتابی لە ئەرشیف: %1",
                                              "Unarchive Student: %1", "إلغاء أرشفة الطالب: %1"};
// Says that a new class is needed: unarchive() takes a class id besides the student, so the return
// to the active list includes an assignment.
inline constexpr LocalizedText unarchiveText{
    "students.unarchive.text", "پۆلێکی نوێ بۆ ئەم قوتابییە هەڵبژێرە، کە دوای دەرهێنان لە ئەرشیف دەچێتە ناوی:",
    "Select a new class to assign this student to upon unarchiving:",
    "اختر صفًا جديدًا لتعيين هذا الطالب إليه عند إلغاء الأرشفة:"};
inline constexpr LocalizedText assignToClass{"students.unarchive.assign", "دیاریکردن بۆ پۆل",
                                             "Assign to Class", "التعيين إلى صف"};
// Names both effects, since the one button brings the student back and assigns the class.
inline constexpr LocalizedText unarchiveAndAssign{"students.unarchive.confirm",
                                                  "دەرهێنان لە ئەرشیف و دیاریکردنی پۆل",
                                                  "Unarchive & Assign Class", "إلغاء الأرشفة وتعيين الصف"};
inline constexpr LocalizedText unarchived{"students.unarchive.done", "قوتابی \"%1\" لە ئەرشیف دەرهێنرا.",
                                          "Student \"%1\" unarchived.", "تم إلغاء أرشفة الطالب \"%1\"."};
// Unlike errorArchiving and errorDeleting it has no marker, so a name passed to arg() would not
// appear.
inline constexpr LocalizedText errorUnarchiving{"students.unarchive.error", "هەڵە لە دەرهێنان لە ئەرشیف.",
                                                "Error unarchiving.", "خطأ في إلغاء الأرشفة."};
inline constexpr LocalizedText deleteTitle{"students.delete.title", "دووپاتکردنەوەی سڕینەوەی هەمیشەیی",
                                           "Confirm Permanent Deletion", "تأكيد الحذف النهائي"};
// The capitals are in English only; the script of the Kurdish and Arabic texts has no letter case,
// so there the wording alone carries the warning.
inline constexpr LocalizedText deleteText{"students.delete.text",
                                          "دڵنیایت لە سڕینەوەی هەمیشەیی قوتابیی ئەرشیفکراو \"%1\"؟ ئەم کارە "
                                          "ناگەڕێتەوە و هەموو زانیارییەکانی لە سیستەمەکە "
                                          "دەسڕێتەوە.",
                                          "Are you sure you want to PERMANENTLY DELETE the archived student "
                                          "\"%1\"? This action cannot be undone and will "
                                          "remove all their data from the system.",
                                          "هل أنت متأكد من الحذف النهائي للطالب المؤرشف \"%1\"؟ لا يمكن "
                                          "التراجع عن هذا الإجراء وستُزال جميع بياناته من "
                                          "النظام."};
// Says "permanently" itself, so the button is clear without the question above it; deleteButton is
// the plain form among the parent texts.
inline constexpr LocalizedText deletePermanently{"students.delete.confirm", "سڕینەوەی هەمیشەیی",
                                                 "Delete Permanently", "حذف نهائي"};
// Names the student after the document is gone, so the name has to come from data held apart from
// it, such as the copy that remove() takes as its argument.
inline constexpr LocalizedText deleted{
    "students.delete.done", "قوتابیی ئەرشیفکراو \"%1\" بە هەمیشەیی سڕایەوە.",
    "Archived student \"%1\" permanently deleted.", "تم حذف الطالب المؤرشف \"%1\" نهائيًا."};
inline constexpr LocalizedText errorDeleting{"students.delete.error", "هەڵە لە سڕینەوەی هەمیشەیی \"%1\".",
                                             "Error permanently deleting \"%1\".",
                                             "خطأ في حذف \"%1\" نهائيًا."};

// Access code and parents
inline constexpr LocalizedText oneLinkedParent{"students.parents.one", "یەک هەژماری دایک و باوکی بەستراو",
                                               "1 Linked Parent", "ولي أمر واحد مرتبط"};
// One and two have texts of their own because Arabic has a dual: «وليّا أمر مرتبطان» carries the
// number in its endings. Neither text has a marker, so no count can be passed in.
inline constexpr LocalizedText twoLinkedParents{"students.parents.two", "دوو هەژماری دایک و باوکی بەستراو",
                                                "2 Linked Parents", "وليّا أمر مرتبطان"};
inline constexpr LocalizedText accessCodeTitle{"students.code.title", "کۆدی دەستگەیشتن بۆ %1",
                                               "Access Code for %1", "رمز وصول الطالب %1"};
// Gives the warning about unlinking before any button is pressed; regenerateWarning repeats it at
// the moment of confirming. The page follows it: showNewCode() shows a new code together with no
// linked parents.
inline constexpr LocalizedText accessCodeText{
    "students.code.text",
    "ئەم کۆدە بدە بە دایک و باوکی قوتابییەکە. دروستکردنەوەی کۆد هەر دایک و باوکێکی ئێستا بەستراو جیا "
    "دەکاتەوە.",
    "Provide this code to the student's parents. Regenerating the code will unlink any currently connected "
    "parents.",
    "قدّم هذا الرمز لأولياء أمور الطالب. إعادة إنشاء الرمز ستفصل أي أولياء أمور مرتبطين حاليًا."};
inline constexpr LocalizedText noCodeYet{
    "students.code.none", "هێشتا هیچ کۆدێک بۆ ئەم قوتابییە دروست نەکراوە.",
    "No access code generated yet for this student.", "لم يُنشأ رمز وصول لهذا الطالب بعد."};
inline constexpr LocalizedText copyCode{"students.code.copy", "لەبەرگرتنەوەی کۆد", "Copy Code", "نسخ الرمز"};
inline constexpr LocalizedText codeCopied{"students.code.copied", "کۆدەکە لەبەرگیرایەوە!", "Code copied!",
                                          "تم نسخ الرمز!"};
inline constexpr LocalizedText close{"students.close", "داخستن", "Close", "إغلاق"};
inline constexpr LocalizedText generateCode{"students.code.generate", "دروستکردنی کۆد", "Generate Code",
                                            "إنشاء رمز"};
// Differs from generateCode because its effect does: replacing a code unlinks the parents
// connected so far, as regenerateWarning says.
inline constexpr LocalizedText regenerateCode{"students.code.regenerate", "دروستکردنەوەی کۆد",
                                              "Regenerate Code", "إعادة إنشاء الرمز"};
inline constexpr LocalizedText confirmAction{"students.code.confirmTitle", "دووپاتکردنەوەی کار",
                                             "Confirm Action", "تأكيد الإجراء"};
// Says what is lost and how to get it back: parents have to link again with the new code.
inline constexpr LocalizedText regenerateWarning{"students.code.confirmText",
                                                 "دروستکردنەوەی کۆد هەموو دایک و باوکە بەستراوەکانی ئێستا "
                                                 "جیا دەکاتەوە. پێویستە کۆدە نوێیەکە بەکاربهێنن بۆ "
                                                 "بەستنەوەی دووبارە. دڵنیایت؟",
                                                 "Regenerating the code will UNLINK all currently connected "
                                                 "parents. They will need to use the new code to link "
                                                 "again. Are you sure?",
                                                 "إعادة إنشاء الرمز ستفصل جميع أولياء الأمور المرتبطين "
                                                 "حاليًا. سيحتاجون إلى استخدام الرمز الجديد للارتباط مرة "
                                                 "أخرى. هل أنت متأكد؟"};
inline constexpr LocalizedText confirmAndUnlink{"students.code.confirm", "دووپاتکردنەوە و جیاکردنەوە",
                                                "Confirm & Unlink", "تأكيد وفصل"};
// Reports two results at once, the new code and the unlinking, so it is true only when both have
// happened.
inline constexpr LocalizedText codeRegenerated{
    "students.code.done", "کۆدی نوێ دروست کرا و هەموو دایک و باوکە پێشووەکان جیا کرانەوە.",
    "New code generated and all previous parents unlinked.",
    "تم إنشاء رمز جديد وفصل جميع أولياء الأمور السابقين."};
// The reason comes after the full stop as a sentence of its own, not after a colon as in
// errorFetchingParents. A reason "Try later." gives "Error: Could not regenerate code. Try later."
inline constexpr LocalizedText codeError{"students.code.error", "هەڵە: نەتوانرا کۆد دروست بکرێتەوە. %1",
                                         "Error: Could not regenerate code. %1",
                                         "خطأ: تعذّرت إعادة إنشاء الرمز. %1"};
inline constexpr LocalizedText manageParentsTitle{"students.parents.title", "بەڕێوەبردنی دایک و باوک بۆ %1",
                                                  "Manage Parents for %1", "إدارة أولياء أمور %1"};
// Offers two causes, unlinked or deleted, since an empty list does not tell which of them applies.
inline constexpr LocalizedText noParents{
    "students.parents.none",
    "هیچ هەژمارێکی دایک و باوکی بەستراو نەدۆزرایەوە. لەوانەیە جیاکرابنەوە یان سڕابنەوە.",
    "No linked parent accounts found. They may have been unlinked or deleted.",
    "لم يُعثر على حسابات أولياء أمور مرتبطة. ربما فُصلت أو حُذفت."};
inline constexpr LocalizedText resetParentPassword{
    "students.parents.reset", "ڕێکخستنەوەی وشەی نهێنیی دایک و باوک", "Reset Parent's Password",
    "إعادة تعيين كلمة مرور ولي الأمر"};
inline constexpr LocalizedText deleteParentAccount{"students.parents.delete", "سڕینەوەی هەژماری دایک و باوک",
                                                   "Delete Parent Account", "حذف حساب ولي الأمر"};
inline constexpr LocalizedText confirmResetTitle{"students.parents.resetTitle",
                                                 "دووپاتکردنەوەی ڕێکخستنەوەی وشەی نهێنی",
                                                 "Confirm Password Reset", "تأكيد إعادة تعيين كلمة المرور"};
// %1 is whose password it is and %2 the new password. Both are best filled by one call, arg(who,
// password): chained calls would search the text already filled in, so a "%2" inside the first
// value would be replaced too.
inline constexpr LocalizedText confirmResetText{
    "students.parents.resetText",
    "دڵنیایت لە ڕێکخستنەوەی وشەی نهێنی بۆ %1؟ وشەی نهێنییەکەی دەکرێتە '%2' و لە چوونەژوورەوەی داهاتوودا "
    "دەبێت بیگۆڕێت.",
    "Are you sure you want to reset the password for %1? This will set their password to '%2' and require "
    "them to "
    "change it on next login.",
    "هل أنت متأكد من إعادة تعيين كلمة مرور %1؟ سيؤدي ذلك إلى تعيين كلمة المرور إلى '%2' وسيُطلب منه تغييرها "
    "عند تسجيل الدخول التالي."};
// Lower case in English, because in confirmResetText and confirmDeleteText %1 stands in the middle
// of a sentence: "reset the password for this parent?". thisStudent begins with a capital.
inline constexpr LocalizedText thisParent{"students.parents.thisParent", "ئەم دایک و باوکە", "this parent",
                                          "ولي الأمر هذا"};
inline constexpr LocalizedText confirmReset{"students.parents.resetConfirm", "دووپاتکردنەوەی ڕێکخستنەوە",
                                            "Confirm Reset", "تأكيد إعادة التعيين"};
inline constexpr LocalizedText confirmDeletionTitle{"students.parents.deleteTitle", "دووپاتکردنەوەی سڕینەوە",
                                                    "Confirm Deletion", "تأكيد الحذف"};
inline constexpr LocalizedText confirmDeleteText{
    "students.parents.deleteText",
    "دڵنیایت لە سڕینەوەی هەمیشەیی هەژماری دایک و باوک بۆ %1؟ ئەم کارە ناگەڕێتەوە و چوونەژوورەوە و هەموو "
    "زانیارییەکانی دەسڕێتەوە.",
    "Are you sure you want to permanently delete the parent account for %1? This action cannot be undone and "
    "will "
    "delete their login and all their data.",
    "هل أنت متأكد من الحذف النهائي لحساب ولي الأمر %1؟ لا يمكن التراجع عن هذا الإجراء وسيُحذف تسجيل دخوله "
    "وجميع "
    "بياناته."};
inline constexpr LocalizedText deleteButton{"students.parents.deleteConfirm", "سڕینەوە", "Delete", "حذف"};
inline constexpr LocalizedText noEmailFound{"students.parents.noEmail", "هیچ ئیمەیڵێک نەدۆزرایەوە",
                                            "No Email Found", "لم يُعثر على بريد إلكتروني"};
inline constexpr LocalizedText errorFetchingParents{
    "students.parents.fetchError", "هەڵە لە هێنانی زانیارییەکانی دایک و باوک: %1",
    "Error fetching parent details: %1", "خطأ في جلب بيانات ولي الأمر: %1"};
// Speaks of a request sent, not of a password changed: the sending and the change are separate
// steps, and this text covers the first.
inline constexpr LocalizedText resetSent{
    "students.parents.resetSent", "داواکاریی ڕێکخستنەوەی وشەی نهێنی نێردرا.", "Password reset request sent.",
    "تم إرسال طلب إعادة تعيين كلمة المرور."};
inline constexpr LocalizedText resetFailed{
    "students.parents.resetFailed", "ناردنی داواکاریی ڕێکخستنەوە سەرکەوتوو نەبوو: %1",
    "Failed to send reset request: %1", "فشل إرسال طلب إعادة التعيين: %1"};
// Promises that the list updates shortly, so the parent may still be seen in it for a while after
// this message.
inline constexpr LocalizedText deleteSent{
    "students.parents.deleteSent", "داواکاریی سڕینەوەی دایک و باوک نێردرا. لیستەکە بەم زووانە نوێ دەبێتەوە.",
    "Parent delete request sent. The list will update shortly.",
    "تم إرسال طلب حذف ولي الأمر. ستُحدَّث القائمة قريبًا."};
// Pair of deleteSent, with the reason in %1 after the colon; "timeout" gives "Failed to send
// delete request: timeout".
inline constexpr LocalizedText deleteFailed{"students.parents.deleteFailed",
                                            "ناردنی داواکاریی سڕینەوە سەرکەوتوو نەبوو: %1",
                                            "Failed to send delete request: %1", "فشل إرسال طلب الحذف: %1"};

// Holds a pointer to every constant above, in the order of declaration, so code can go through all
// texts without naming them. The size is deduced from the list, and nothing ties the list to the
// declarations: a new text has to be added here by hand, and a removed one taken out or the build
// fails.
inline constexpr std::array all{&filterByClass,
                                &filterHint,
                                &activeTab,
                                &archivedTab,
                                &unavailable,
                                &schoolIdMissing,
                                &errorFetchingClasses,
                                &listUnavailable,
                                &selectClassToView,
                                &noStudents,
                                &statusActive,
                                &statusArchived,
                                &unnamedStudent,
                                &classLine,
                                &noClassAssigned,
                                &accessCodeLine,
                                &notGenerated,
                                &manageAccessCode,
                                &editStudent,
                                &archiveStudent,
                                &unarchiveStudent,
                                &deleteArchived,
                                &disabledInViewMode,
                                &selectClassToAdd,
                                &addNewStudent,
                                &unnamedClass,
                                &thisStudent,
                                &addMissingConfiguration,
                                &selectClassFirst,
                                &nameHint,
                                &addingToClass,
                                &cancel,
                                &saveStudent,
                                &enterName,
                                &errorAdding,
                                &editMissingConfiguration,
                                &classesLoading,
                                &editTitle,
                                &selectClass,
                                &chooseClass,
                                &saveChanges,
                                &enterNameAndClass,
                                &errorUpdating,
                                &actionNotAllowed,
                                &archiveTitle,
                                &archiveText,
                                &archived,
                                &errorArchiving,
                                &unarchiveClassesLoading,
                                &unarchiveTitle,
                                &unarchiveText,
                                &assignToClass,
                                &unarchiveAndAssign,
                                &unarchived,
                                &errorUnarchiving,
                                &deleteTitle,
                                &deleteText,
                                &deletePermanently,
                                &deleted,
                                &errorDeleting,
                                &oneLinkedParent,
                                &twoLinkedParents,
                                &accessCodeTitle,
                                &accessCodeText,
                                &noCodeYet,
                                &copyCode,
                                &codeCopied,
                                &close,
                                &generateCode,
                                &regenerateCode,
                                &confirmAction,
                                &regenerateWarning,
                                &confirmAndUnlink,
                                &codeRegenerated,
                                &codeError,
                                &manageParentsTitle,
                                &noParents,
                                &resetParentPassword,
                                &deleteParentAccount,
                                &confirmResetTitle,
                                &confirmResetText,
                                &thisParent,
                                &confirmReset,
                                &confirmDeletionTitle,
                                &confirmDeleteText,
                                &deleteButton,
                                &noEmailFound,
                                &errorFetchingParents,
                                &resetSent,
                                &resetFailed,
                                &deleteSent,
                                &deleteFailed};

} // namespace orvella::features::admin::students::texts
