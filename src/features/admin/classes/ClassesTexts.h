/*
 * Holds the labels, questions and messages of the classes and subjects tabs as compile-time
 * constants, each with a key and its Kurdish, English and Arabic wording in that order. Code names
 * a constant and lets a LocaleProvider or TextBinder supply the wording, as SubjectsTab and
 * SubjectCard do. A text with %1 is a template: the wording is fetched first and then filled with
 * QString::arg, so the marker has to be present in each language. The array at the end lists the
 * constants by address and must be extended by hand along with them.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::admin::classes::texts {

using core::LocalizedText;

// One term per concept (Kurdish / Arabic): Unnamed «بێناو» (joined) / «بدون اسم»; Cancel «هەڵوەشاندنەوە» /
// «إلغاء».

// Page and floating button.
inline constexpr LocalizedText tabClasses{"classes.tab.classes", "پۆلەکان", "Classes", "الصفوف"};
// noSubjectsCreated quotes this label in each language. Change both together, or that hint sends
// the user to a tab name that is not on the screen.
inline constexpr LocalizedText tabSubjects{"classes.tab.subjects", "وانەکان", "Subjects", "المواد"};
// Suits a control that stays visible but disabled. The buttons of SubjectCard are hidden in view
// mode instead and need no such explanation.
inline constexpr LocalizedText disabledInViewMode{"classes.fab.disabled", "لە دۆخی بینیندا ناچالاکە",
                                                  "Disabled in View Mode", "معطّل في وضع العرض"};
inline constexpr LocalizedText addNewClass{"classes.addClass", "زیادکردنی پۆلی نوێ", "Add New Class",
                                           "إضافة صف جديد"};
// Has its own key beside addNewSubject, the title of the dialog. The Arabic is the same, but the
// Kurdish and English differ ("Add a new subject", "Add New Subject"), so merging the two would
// change visible text.
inline constexpr LocalizedText addNewSubjectFab{"classes.fab.addSubject", "زیادکردنی وانەیەکی نوێ",
                                                "Add a new subject", "إضافة مادة جديدة"};

// Classes tab.
inline constexpr LocalizedText classesSchoolIdMissing{
    "classes.schoolIdMissing", "هەڵەی مەترسیدار: ناسنامەی قوتابخانە بۆ بەڕێوەبەر نەدۆزرایەوە.",
    "CRITICAL: School Identifier missing for Admin.", "خطأ حرج: معرّف المدرسة مفقود للمسؤول."};
// SubjectsTab shows this in two states: before its start has finished, and while it waits for the
// first snapshot of the list.
inline constexpr LocalizedText loading{"classes.loading", "بار دەکرێت...", "Loading...", "جارٍ التحميل..."};
// Kept apart from subjectsSchoolIdNotFound, which also says what failed because of it, namely
// loading the subjects.
inline constexpr LocalizedText schoolIdNotFound{
    "classes.schoolIdNotFound", "هەڵە: ناسنامەی قوتابخانە نەدۆزرایەوە.", "Error: School ID not found.",
    "خطأ: لم يتم العثور على معرّف المدرسة."};
inline constexpr LocalizedText noClasses{"classes.empty", "هیچ پۆلێک نەدۆزرایەوە.", "No classes found.",
                                         "لم يتم العثور على أي صفوف."};
// Fits only where the surroundings tell what is unnamed. unnamedClass and unnamedSubject name the
// kind of thing and can therefore stand inside a sentence, such as a deletion question.
inline constexpr LocalizedText unnamed{"classes.unnamed", "بێناو", "Unnamed", "بدون اسم"};
inline constexpr LocalizedText syncGroupChat{"classes.card.sync", "هاوکاتکردنی گفتوگۆی گرووپ",
                                             "Sync Group Chat", "مزامنة دردشة المجموعة"};
inline constexpr LocalizedText assignSubjects{"classes.card.assign", "دیاریکردنی وانەکان", "Assign Subjects",
                                              "تعيين المواد"};
inline constexpr LocalizedText editClass{"classes.card.edit", "دەستکاریکردنی پۆل", "Edit Class",
                                         "تعديل الصف"};
inline constexpr LocalizedText deleteClass{"classes.card.delete", "سڕینەوەی پۆل", "Delete Class", "حذف الصف"};

// Dialogs.
inline constexpr LocalizedText cancel{"classes.dialog.cancel", "هەڵوەشاندنەوە", "Cancel", "إلغاء"};
// Used when a subject is added; renaming one uses saveChanges, so the button tells whether
// something new is created or something existing is altered.
inline constexpr LocalizedText save{"classes.dialog.save", "پاشەکەوتکردن", "Save", "حفظ"};
inline constexpr LocalizedText saveChanges{"classes.dialog.saveChanges", "پاشەکەوتکردنی گۆڕانکارییەکان",
                                           "Save Changes", "حفظ التغييرات"};
// The confirming button of a deletion names the deed instead of saying "OK", so it can be
// understood without reading the question.
inline constexpr LocalizedText deleteAction{"classes.dialog.delete", "سڕینەوە", "Delete", "حذف"};
inline constexpr LocalizedText enterClassName{"classes.add.hint", "ناوی پۆل بنووسە", "Enter class name",
                                              "أدخل اسم الصف"};
// Keys of the subject dialogs begin with "classes." while those under the Subjects tab heading
// begin with "subjects.". The prefix therefore does not tell which tab shows a text.
inline constexpr LocalizedText addNewSubject{"classes.addSubject.title", "زیادکردنی وانەی نوێ",
                                             "Add New Subject", "إضافة مادة جديدة"};
inline constexpr LocalizedText enterSubjectName{"classes.addSubject.hint", "ناوی وانە بنووسە",
                                                "Enter subject name", "أدخل اسم المادة"};
inline constexpr LocalizedText editClassName{"classes.rename.title", "دەستکاریکردنی ناوی پۆل",
                                             "Edit Class Name", "تعديل اسم الصف"};
inline constexpr LocalizedText enterNewClassName{"classes.rename.hint", "ناوی نوێی پۆل بنووسە",
                                                 "Enter new class name", "أدخل الاسم الجديد للصف"};
// Title of the rename dialog. In English it differs from the tooltip editSubject only by a capital
// letter, and in Kurdish and Arabic not at all, so a correction to one usually belongs in the
// other too.
inline constexpr LocalizedText editSubjectTitle{"classes.renameSubject.title", "دەستکاریکردنی وانە",
                                                "Edit Subject", "تعديل المادة"};
inline constexpr LocalizedText enterNewSubjectName{"classes.renameSubject.hint", "ناوی نوێی وانە بنووسە",
                                                   "Enter new subject name", "أدخل الاسم الجديد للمادة"};
inline constexpr LocalizedText confirmDeletion{"classes.delete.title", "دووپاتکردنەوەی سڕینەوە",
                                               "Confirm Deletion", "تأكيد الحذف"};
// The quotation marks belong to the text and %1 is the bare name: a class called 7A gives: Are you
// sure you want to delete "7A"?
inline constexpr LocalizedText confirmDeleteClass{
    "classes.delete.text", "ئایا دڵنیایت کە دەتەوێت \"%1\" بسڕیتەوە؟",
    "Are you sure you want to delete \"%1\"?", "هل أنت متأكد من أنك تريد حذف \"%1\"؟"};
inline constexpr LocalizedText unnamedClass{"classes.unnamedClass", "پۆلی بێناو", "Unnamed Class",
                                            "صف بدون اسم"};
// The value stands in parentheses in each language, outside the grammar of the sentence, so the
// wording needs no plural forms or case endings for it.
inline constexpr LocalizedText classHasActiveStudents{
    "classes.delete.hasActiveStudents",
    "ئەم پۆلە ناسڕدرێتەوە تا قوتابیی چالاکی تێدا بێت (%1). سەرەتا بیانگوازەرەوە یان ئەرشیفیان بکە.",
    "This class cannot be deleted while it has active students (%1). Move or archive them first.",
    "لا يمكن حذف هذا الصف ما دام فيه طلاب نشطون (%1). انقلهم أو أرشفهم أولًا."};
inline constexpr LocalizedText deleteClassFailed{"classes.delete.failed", "هەڵە لە سڕینەوەی پۆل: %1",
                                                 "Error deleting class: %1", "خطأ في حذف الصف: %1"};
// SubjectsTab::deleteSubject puts the described exception here: an error text of "timeout" gives
// "Error deleting subject: timeout". The marker comes last, so a long error text does not split
// the sentence.
inline constexpr LocalizedText deleteSubjectFailed{"classes.deleteSubject.failed",
                                                   "هەڵە لە سڕینەوەی وانە: %1", "Error deleting subject: %1",
                                                   "خطأ في حذف المادة: %1"};
inline constexpr LocalizedText deleteSubjectTitle{"classes.deleteSubject.title", "سڕینەوەی وانە؟",
                                                  "Delete Subject?", "حذف المادة؟"};
// SubjectsTab::askDelete fills in the subject's name, or unnamedSubject when there is none: "Math"
// gives "... permanently delete the subject 'Math'? ...".
inline constexpr LocalizedText confirmDeleteSubject{
    "classes.deleteSubject.text",
    "ئایا دڵنیایت کە دەتەوێت وانەی '%1' بە یەکجاری بسڕیتەوە؟ ئەم کارە ناگەڕێتەوە.",
    "Are you sure you want to permanently delete the subject '%1'? This cannot be undone.",
    "هل أنت متأكد من أنك تريد حذف المادة '%1' نهائيًا؟ لا يمكن التراجع عن هذا الإجراء."};
// Stands in for an absent name in two places, on the subject's card and in its deletion question,
// so the user meets the same words in both.
inline constexpr LocalizedText unnamedSubject{"classes.unnamedSubject", "وانەی بێناو", "Unnamed Subject",
                                              "مادة بدون اسم"};
// The name comes last in all three languages; for a class called 7A the English reads "Assign
// Subjects to 7A".
inline constexpr LocalizedText assignSubjectsTo{"classes.assign.title", "دیاریکردنی وانەکان بۆ %1",
                                                "Assign Subjects to %1", "تعيين المواد إلى %1"};
// Tells of a list that was read and is empty. A failed read needs subjectsNotLoaded instead, since
// this text would wrongly ask the user to create subjects that may already exist.
inline constexpr LocalizedText noSubjectsCreated{
    "classes.assign.noSubjects",
    "هێشتا هیچ وانەیەک بۆ ئەم قوتابخانەیە دروست نەکراوە. تکایە سەرەتا لە بەشی 'وانەکان' وانە زیاد بکە.",
    "No subjects have been created for this school yet. Please add subjects in the 'Subjects' tab first.",
    "لم يتم إنشاء أي مواد لهذه المدرسة بعد. يرجى إضافة المواد في تبويب 'المواد' أولًا."};
// Sends the user back to the section because ClassesTab reads the subjects once, at its start;
// opening the assign dialog a second time reads nothing new.
inline constexpr LocalizedText subjectsNotLoaded{
    "classes.assign.subjectsNotLoaded",
    "نەتوانرا وانەکان بار بکرێن. بۆ هەوڵدانەوە، بەشی پۆلەکان دووبارە بکەرەوە.",
    "The subjects could not be loaded. Open the Classes section again to retry.",
    "تعذّر تحميل المواد. افتح قسم الصفوف مرة أخرى لإعادة المحاولة."};

// Group-chat sync.
inline constexpr LocalizedText syncInfoMissing{
    "classes.sync.infoMissing", "هاوکاتکردن ناکرێت: زانیاریی بەکارهێنەر یان قوتابخانە نییە.",
    "Cannot sync: User or school info missing.", "تعذّرت المزامنة: معلومات المستخدم أو المدرسة مفقودة."};
// Promises only that the sync has begun. Its outcome is not known when this is shown, so the
// wording must not claim completion.
inline constexpr LocalizedText syncStarted{
    "classes.sync.started", "هاوکاتکردن دەستی پێکرد! لە پشتەوە تەواو دەبێت.",
    "Sync has started! It will complete in the background.", "بدأت المزامنة! ستكتمل في الخلفية."};
// Speaks of starting the sync, not of the sync itself, and so matches syncStarted: both report on
// the request alone.
inline constexpr LocalizedText syncFailed{"classes.sync.failed", "هەڵە لە دەستپێکردنی هاوکاتکردن: %1",
                                          "Error starting sync: %1", "خطأ في بدء المزامنة: %1"};

// Subjects tab.
inline constexpr LocalizedText subjectsSchoolIdMissing{
    "subjects.schoolIdMissing",
    "هەڵەیەکی مەترسیدار ڕوویدا. نەتوانرا وانەکان بار بکرێن چونکە ناسنامەی قوتابخانە نییە.",
    "A critical error occurred. Could not load subjects because the school ID is missing.",
    "حدث خطأ حرج. تعذّر تحميل المواد لأن معرّف المدرسة مفقود."};
// Stays in the page for as long as the tab has no school id, whereas subjectsSchoolIdMissing is
// the message shown once at the start. Both appear for the same cause.
inline constexpr LocalizedText subjectsSchoolIdNotFound{
    "subjects.schoolIdNotFound", "نەتوانرا وانەکان بار بکرێن. ناسنامەی قوتابخانە نەدۆزرایەوە.",
    "Could not load subjects. School identifier not found.",
    "تعذّر تحميل المواد. لم يتم العثور على معرّف المدرسة."};
// Shown only after a snapshot has arrived with no subjects in it; until then the page shows the
// loading text.
inline constexpr LocalizedText noSubjects{"subjects.empty", "هێشتا هیچ وانەیەک زیاد نەکراوە.",
                                          "No subjects have been added yet.", "لم تتم إضافة أي مواد بعد."};
// Tooltip of an icon-only button, and so the only words that explain it.
inline constexpr LocalizedText editSubject{"subjects.card.edit", "دەستکاریکردنی وانە", "Edit subject",
                                           "تعديل المادة"};
// A plain label for the tooltip; deleteSubjectTitle is the same deed put as a question, for the
// confirmation dialog.
inline constexpr LocalizedText deleteSubject{"subjects.card.delete", "سڕینەوەی وانە", "Delete subject",
                                             "حذف المادة"};

// Pointers to the texts above, in the order of their declaration, so that code can go through them
// without naming each. The compiler does not notice a text left out here; it would simply be
// skipped. The element type and the length are deduced from the list, and since the texts are
// inline variables, their addresses are the same in every source file.
inline constexpr std::array all{&tabClasses,
                                &tabSubjects,
                                &disabledInViewMode,
                                &addNewClass,
                                &addNewSubjectFab,
                                &classesSchoolIdMissing,
                                &loading,
                                &schoolIdNotFound,
                                &noClasses,
                                &unnamed,
                                &syncGroupChat,
                                &assignSubjects,
                                &editClass,
                                &deleteClass,
                                &cancel,
                                &save,
                                &saveChanges,
                                &deleteAction,
                                &enterClassName,
                                &addNewSubject,
                                &enterSubjectName,
                                &editClassName,
                                &enterNewClassName,
                                &editSubjectTitle,
                                &enterNewSubjectName,
                                &confirmDeletion,
                                &confirmDeleteClass,
                                &unnamedClass,
                                &classHasActiveStudents,
                                &deleteClassFailed,
                                &deleteSubjectFailed,
                                &deleteSubjectTitle,
                                &confirmDeleteSubject,
                                &unnamedSubject,
                                &assignSubjectsTo,
                                &noSubjectsCreated,
                                &subjectsNotLoaded,
                                &syncInfoMissing,
                                &syncStarted,
                                &syncFailed,
                                &subjectsSchoolIdMissing,
                                &subjectsSchoolIdNotFound,
                                &noSubjects,
                                &editSubject,
                                &deleteSubject};

} // namespace orvella::features::admin::classes::texts
