/*
 * Supplies the settings page's wording as compile-time constants, each a dotted key followed by
 * the Kurdish, English and Arabic text in that order. Code names a constant and hands it on, as
 * PhotoTile does when it binds deletePhoto to its button's tooltip. Where a text takes a value,
 * "%1" marks its place and has to stand in all three languages, or the value vanishes in one of
 * them. Every translated constant is also listed by address in `all`, so adding one takes two
 * steps: the declaration and its entry in that array.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <QString>
#include <array>

namespace orvella::features::admin::settings::texts {

using core::LocalizedText;

// One term per concept (Kurdish / Arabic): Unnamed «بێناو»; index «ئیندێکس» / «فهرس»; debug console «کۆنسۆڵی
// هەڵەدۆزینەوە» / «وحدة تحكم التصحيح»; No Email «ئیمەیڵ نییە»; Missing configuration «نەتوانرا …: ڕێکخستن
// نییە».

// Page frame.
inline constexpr LocalizedText schoolIdMissing{
    "settings.schoolIdMissing",
    "هەڵەی مەترسیدار: ناسنامەی قوتابخانە نەدۆزرایەوە. تایبەتمەندییەکانی ڕێکخستن ناچالاکن.",
    "CRITICAL: School Identifier missing. Settings features are disabled.",
    "خطأ حرج: معرّف المدرسة مفقود. ميزات الإعدادات معطّلة."};
// Speaks of a configuration error without giving its cause, where schoolIdMissing names the
// missing identifier. It has no "%1", so a cause cannot be filled in.
inline constexpr LocalizedText unavailable{
    "settings.unavailable", "بەڕێوەبردنی ڕێکخستنەکان بەردەست نییە بەهۆی هەڵەیەک لە ڕێکخستنەکاندا.",
    "Settings management is unavailable due to a configuration error.",
    "إدارة الإعدادات غير متاحة بسبب خطأ في الإعدادات."};
// Ends in the same words as uploadMissingConfiguration and addAdminMissingConfiguration in each
// language, so the three need rewording together.
inline constexpr LocalizedText saveMissingConfiguration{
    "settings.save.missingConfiguration", "نەتوانرا زانیارییەکان پاشەکەوت بکرێن: ڕێکخستن نییە.",
    "Cannot save data: Missing configuration.", "تعذّر حفظ البيانات: الإعدادات مفقودة."};
// The error's own words go in at "%1" and are not translated here, so a Kurdish or Arabic sentence
// may end in text of another language.
inline constexpr LocalizedText errorLoading{"settings.errorLoading", "هەڵە لە بارکردنی زانیارییەکان: %1",
                                            "Error loading data: %1", "خطأ في تحميل البيانات: %1"};
inline constexpr LocalizedText errorSaving{"settings.errorSaving", "هەڵە لە پاشەکەوتکردنی زانیارییەکان: %1",
                                           "Error saving data: %1", "خطأ في حفظ البيانات: %1"};
// The quotation marks show where the stored value begins and ends, even when it is blank. The
// second sentence describes what SchoolSettings::read() leads to: the field falls back and the
// next save overwrites the stored value. A change to that behaviour needs a change here too.
inline constexpr LocalizedText unreadableValue{
    "settings.unreadableValue",
    "بەهایەکی پاشەکەوتکراو نەخوێندرایەوە: \"%1\". بەهای بنەڕەتی پیشان دەدرێت و پاشەکەوتکردن لە جێیدا "
    "دایدەنێت.",
    "A stored value could not be read: \"%1\". The default is shown, and saving stores it in its place.",
    "تعذّرت قراءة قيمة محفوظة: \"%1\". تُعرض القيمة الافتراضية، وعند الحفظ تُخزَّن مكانها."};

// About School Information.
inline constexpr LocalizedText aboutHeading{"settings.about.heading", "زانیاری دەربارەی قوتابخانە",
                                            "About School Information", "معلومات عن المدرسة"};
inline constexpr LocalizedText descriptiveText{"settings.about.text", "دەقی ناساندن", "Descriptive Text",
                                               "النص الوصفي"};
// An example of what to type, ending in dots; descriptiveText is the name of the same field.
inline constexpr LocalizedText descriptiveHint{"settings.about.hint", "زانیاری دەربارەی قوتابخانە بنووسە...",
                                               "Enter information about the school...",
                                               "أدخل معلومات عن المدرسة..."};
inline constexpr LocalizedText schoolPhotos{"settings.about.photos",
                                            "وێنەکانی قوتابخانە:", "School Photos:", "صور المدرسة:"};
// States that the list is empty, so it would mislead where the photos could not be read;
// errorLoading covers that case.
inline constexpr LocalizedText noPhotos{"settings.about.noPhotos", "هێشتا هیچ وێنەیەک بار نەکراوە.",
                                        "No photos uploaded yet.", "لم يتم رفع أي صور بعد."};
// The Kurdish text names the photos because its verb serves for both loading and uploading:
// `loading` below uses the same one.
inline constexpr LocalizedText uploading{"settings.about.uploading", "وێنەکان بار دەکرێن...", "Uploading...",
                                         "جارٍ الرفع..."};
inline constexpr LocalizedText addPhotos{"settings.about.addPhotos", "زیادکردنی وێنە", "Add Photo(s)",
                                         "إضافة صور"};
inline constexpr LocalizedText saveInfo{"settings.about.save", "پاشەکەوتکردنی زانیاری", "Save Info",
                                        "حفظ المعلومات"};
// PhotoTile's delete button shows an icon without words, so this tooltip is what tells the user
// its purpose.
inline constexpr LocalizedText deletePhoto{"settings.about.deletePhoto", "سڕینەوەی وێنە", "Delete photo",
                                           "حذف الصورة"};
// Reports a save of the text section; imagesUploaded and imageRemoved report their own save, so
// showing this beside them would say it twice.
inline constexpr LocalizedText aboutSaved{
    "settings.about.saved", "زانیارییەکانی دەربارەی قوتابخانە بە سەرکەوتوویی پاشەکەوت کران!",
    "About School information saved successfully!", "تم حفظ معلومات المدرسة بنجاح!"};
inline constexpr LocalizedText uploadMissingConfiguration{
    "settings.upload.missingConfiguration", "نەتوانرا وێنە بار بکرێت: ڕێکخستن نییە.",
    "Cannot upload photo: Missing configuration.", "تعذّر رفع الصورة: الإعدادات مفقودة."};
inline constexpr LocalizedText chooserTitle{"settings.upload.chooserTitle", "وێنەکانی قوتابخانە هەڵبژێرە",
                                            "Choose School Photos", "اختر صور المدرسة"};
// Holds a name and no file patterns, so the patterns have to come from the code that uses it and
// stay the same in each language.
inline constexpr LocalizedText chooserFilter{"settings.upload.chooserFilter", "وێنەکان", "Pictures", "الصور"};
// For a choice that came back empty. noValidFiles is for the later case in which files were chosen
// but none was uploaded.
inline constexpr LocalizedText noImagesSelected{"settings.upload.noneSelected", "هیچ وێنەیەک هەڵنەبژێردرا.",
                                                "No images selected.", "لم يتم اختيار أي صور."};
// One wording serves any count: 3 gives "3 image(s) uploaded and info saved." The Arabic puts the
// number in parentheses after a label, which avoids its several plural forms. It reports the save
// as well, so it is true only once both steps have succeeded.
inline constexpr LocalizedText imagesUploaded{
    "settings.upload.done", "%1 وێنە بار کران و زانیارییەکان پاشەکەوت کران.",
    "%1 image(s) uploaded and info saved.", "تم رفع الصور (العدد: %1) وحفظ المعلومات."};
inline constexpr LocalizedText noValidFiles{"settings.upload.noValidFiles", "هیچ فایلێکی دروست بار نەکرا.",
                                            "No valid files were uploaded.", "لم يتم رفع أي ملفات صالحة."};
inline constexpr LocalizedText errorUploading{"settings.upload.error", "هەڵە لە بارکردنی وێنەکان: %1",
                                              "Error uploading image(s): %1", "خطأ في رفع الصور: %1"};
// Unlike errorUploading, this says that the uploaded files are gone again, so it fits only after
// they have been removed. The "%1" takes the reason the upload failed, not a file name.
inline constexpr LocalizedText uploadWithdrawn{
    "settings.upload.withdrawn", "بارکردنی وێنەکان تەواو نەبوو و فایلەکانی لابران: %1",
    "The photo upload could not be finished and its files were removed: %1",
    "تعذّر إكمال رفع الصور وأُزيلت ملفاتها: %1"};
// Claims two things, the removal and the save, so it must wait until the document has been written
// without the photo.
inline constexpr LocalizedText imageRemoved{
    "settings.photo.removed", "وێنەکە لابرا و زانیارییەکان پاشەکەوت کران.", "Image removed and info saved.",
    "تمت إزالة الصورة وحفظ المعلومات."};
inline constexpr LocalizedText errorDeleting{"settings.photo.error", "هەڵە لە سڕینەوەی وێنە: %1",
                                             "Error deleting image: %1", "خطأ في حذف الصورة: %1"};

// Chat Controls.
inline constexpr LocalizedText chatHeading{"settings.chat.heading", "کۆنترۆڵەکانی گفتوگۆ", "Chat Controls",
                                           "التحكم في الدردشة"};
inline constexpr LocalizedText enableLock{"settings.chat.enableLock", "چالاککردنی قوفڵی خشتەکراوی گفتوگۆ",
                                          "Enable Scheduled Chat Lock", "تفعيل القفل المجدول للدردشة"};
// The lock covers video uploads as well as chat, which the short label in enableLock does not say;
// this line is where the user learns it.
inline constexpr LocalizedText enableLockDescription{
    "settings.chat.enableLockDescription",
    "گفتوگۆ و بارکردنی ڤیدیۆ ڕۆژانە لە کاتێکی دیاریکراودا بۆ هەموو بەکارهێنەران خۆکارانە ناچالاک دەکرێن.",
    "Automatically disable chat and video uploads daily for all users during a set time.",
    "تعطيل الدردشة ورفع الفيديو تلقائيًا يوميًا لجميع المستخدمين خلال وقت محدد."};
// Left open at the end, without a stop or a "%1", because the time is meant to follow it. Together
// with enableAt it frames the lock: with the default times it leads to 22:00 and enableAt to
// 07:00, so the locked period runs past midnight.
inline constexpr LocalizedText disableAt{"settings.chat.disableAt",
                                         "ناچالاککردنی تایبەتمەندییەکان هەموو ڕۆژێک لە کاتژمێر",
                                         "Disable features every day at", "تعطيل الميزات كل يوم في"};
inline constexpr LocalizedText enableAt{"settings.chat.enableAt",
                                        "چالاککردنی تایبەتمەندییەکان هەموو ڕۆژێک لە کاتژمێر",
                                        "Enable features every day at", "تفعيل الميزات كل يوم في"};
// Separate from saveInfo because the page has two saves: chatFields() carries the lock and its
// times, aboutFields() the text and the photos.
inline constexpr LocalizedText saveChanges{"settings.chat.save", "پاشەکەوتکردنی گۆڕانکارییەکان",
                                           "Save Changes", "حفظ التغييرات"};
inline constexpr LocalizedText chatSaved{
    "settings.chat.saved", "ڕێکخستنەکانی کۆنترۆڵی گفتوگۆ بە سەرکەوتوویی پاشەکەوت کران.",
    "Chat control settings have been saved successfully.", "تم حفظ إعدادات التحكم في الدردشة بنجاح."};
inline constexpr LocalizedText pickTime{"settings.chat.pickTime", "کات هەڵبژێرە", "Select time",
                                        "اختر الوقت"};
// The keys of this text and of `cancel` name no section, unlike those of the chat texts around
// them, so they suit dialogs in other parts of the page too.
inline constexpr LocalizedText ok{"settings.ok", "باشە", "OK", "موافق"};
inline constexpr LocalizedText cancel{"settings.cancel", "هەڵوەشاندنەوە", "Cancel", "إلغاء"};

// Administrator Accounts.
inline constexpr LocalizedText adminsHeading{"settings.admins.heading", "هەژمارەکانی بەڕێوەبەران",
                                             "Administrator Accounts", "حسابات المسؤولين"};
inline constexpr LocalizedText addNewAdmin{"settings.admins.add", "زیادکردنی بەڕێوەبەری نوێ", "Add New Admin",
                                           "إضافة مسؤول جديد"};
// The name is general but the key belongs to the administrators' list; using it elsewhere ties
// that place to any rewording made for the list.
inline constexpr LocalizedText loading{"settings.admins.loading", "بار دەکرێت...", "Loading...",
                                       "جارٍ التحميل..."};
// Adjacent literals are joined without a separator, so each piece that breaks between words must
// keep its trailing space. The "\n" puts the details on a line of their own. Firestore's error for
// a missing index usually contains the link that creates it, which is why the reader is sent to
// the console.
inline constexpr LocalizedText adminsIndexError{
    "settings.admins.indexError",
    "هەڵە: ئیندێکسی Firestore بۆ بەڕێوەبەران نییە. ئەم گەڕانە پێویستی بە ئیندێکسێکی Firestore هەیە. تکایە "
    "کۆنسۆڵی هەڵەدۆزینەوە ببینە بۆ بەستەرێک بۆ دروستکردنی.\nوردەکاری: %1",
    "Error: Missing Firestore index for Admins. A Firestore index is required for this query. Please check "
    "the "
    "debug console for a link to create it.\nDetails: %1",
    "خطأ: فهرس Firestore مفقود للمسؤولين. هذا الاستعلام يتطلب فهرس Firestore. يرجى مراجعة وحدة تحكم التصحيح "
    "للحصول على رابط لإنشائه.\nالتفاصيل: %1"};
// Has no "%1" and points to the console instead, so the error itself has to be logged or the
// advice leads nowhere.
inline constexpr LocalizedText adminsGeneralError{
    "settings.admins.error", "هەڵەیەک ڕوویدا لە هێنانی بەڕێوەبەران. کۆنسۆڵ ببینە.",
    "An error occurred fetching admins. Check console.", "حدث خطأ أثناء جلب المسؤولين. راجع وحدة التحكم."};
// Stands in for a missing name, so it is worded as a name and not as an error.
inline constexpr LocalizedText unnamedAdmin{"settings.admins.unnamed", "بەڕێوەبەری بێناو", "Unnamed Admin",
                                            "مسؤول بدون اسم"};
// Begins with a space in each language so that it can be appended straight to a name: "Unnamed
// Admin" becomes "Unnamed Admin (You)". Trimming the text would run the two together.
inline constexpr LocalizedText youMarker{"settings.admins.you", " (تۆ)", " (You)", " (أنت)"};
// Label and value form one text, so each language decides where the value stands. departmentLine
// works alike: "Primary" gives "Department: Primary".
inline constexpr LocalizedText emailLine{"settings.admins.email", "ئیمەیڵ: %1", "Email: %1",
                                         "البريد الإلكتروني: %1"};
inline constexpr LocalizedText departmentLine{"settings.admins.department", "بەش: %1", "Department: %1",
                                              "القسم: %1"};
inline constexpr LocalizedText noEmail{"settings.admins.noEmail", "ئیمەیڵ نییە", "No Email",
                                       "لا يوجد بريد إلكتروني"};
inline constexpr LocalizedText addAdminTitle{"settings.addAdmin.title",
                                             "زیادکردنی بەکارهێنەری بەڕێوەبەری نوێ", "Add New Admin User",
                                             "إضافة مستخدم مسؤول جديد"};
inline constexpr LocalizedText adminFullName{"settings.addAdmin.name", "ناوی تەواوی بەڕێوەبەر",
                                             "Admin's Full Name", "الاسم الكامل للمسؤول"};
// The words in parentheses tell the person filling in the form that this address is also what the
// new administrator signs in with.
inline constexpr LocalizedText adminEmail{"settings.addAdmin.email", "ئیمەیڵی بەڕێوەبەر (بۆ چوونەژوورەوە)",
                                          "Admin's Email (for login)",
                                          "البريد الإلكتروني للمسؤول (لتسجيل الدخول)"};
// The examples are part of the label and are translated with it; they are not a list of accepted
// values, and nothing should compare input against them.
inline constexpr LocalizedText adminDepartment{
    "settings.addAdmin.department", "بەشی بەڕێوەبەر (بۆ نموونە باخچەی منداڵان، سەرەتایی)",
    "Admin's Department (e.g., KG, Primary)", "قسم المسؤول (مثلًا: الروضة، الابتدائي)"};
// The finished text contains the password itself, so it belongs on the screen and not in a log
// line.
inline constexpr LocalizedText temporaryPassword{"settings.addAdmin.password", "وشەی نهێنیی کاتی: %1",
                                                 "Temporary Password: %1", "كلمة المرور المؤقتة: %1"};
inline constexpr LocalizedText changeOnFirstLogin{
    "settings.addAdmin.changeNote", "(مامۆستا دەبێت لە یەکەم چوونەژوورەوەدا ئەمە بگۆڕێت.)",
    "(Teacher should change this on first login.)", "(يجب على المعلم تغييرها عند أول تسجيل دخول.)"};
inline constexpr LocalizedText saveAdmin{"settings.addAdmin.save", "پاشەکەوتکردنی بەڕێوەبەر", "Save Admin",
                                         "حفظ المسؤول"};
inline constexpr LocalizedText addAdminMissingConfiguration{
    "settings.addAdmin.missingConfiguration", "نەتوانرا بەڕێوەبەر زیاد بکرێت: ڕێکخستن نییە.",
    "Cannot add admin: Missing configuration.", "تعذّر إضافة المسؤول: الإعدادات مفقودة."};
// Names the three fields one by one, so a field added to or taken from the form means rewording
// all three languages.
inline constexpr LocalizedText enterAllFields{"settings.addAdmin.enterAll", "تکایە ناو، ئیمەیڵ و بەش بنووسە.",
                                              "Please enter name, email, and department.",
                                              "يرجى إدخال الاسم والبريد الإلكتروني والقسم."};
// For an address that was entered but is malformed; enterAllFields covers one left empty.
inline constexpr LocalizedText invalidEmail{"settings.addAdmin.invalidEmail", "تکایە ئیمەیڵێکی دروست بنووسە",
                                            "Please enter a valid email address",
                                            "يرجى إدخال عنوان بريد إلكتروني صالح"};
// Promises a request, not an account: creation happens after this message, so the new
// administrator may not be in the list yet. requestFailed is its counterpart when sending itself
// fails.
inline constexpr LocalizedText adminRequestSent{
    "settings.addAdmin.sent", "داواکاریی دروستکردنی بەڕێوەبەر نێردرا! هەژمارەکە بەم زووانە دەردەکەوێت.",
    "Admin creation request sent! The account will appear shortly.",
    "تم إرسال طلب إنشاء المسؤول! سيظهر الحساب قريبًا."};
inline constexpr LocalizedText requestFailed{"settings.addAdmin.failed",
                                             "ناردنی داواکاری سەرکەوتوو نەبوو: %1",
                                             "Failed to send request: %1", "فشل إرسال الطلب: %1"};

// Documented as English in every language, so outside the translated table.
inline const QString noAdminsEnglish = QStringLiteral("No admin accounts found for this school.");
// A QString cannot be a constexpr variable here, hence inline const. It has no key and no
// translations, so a language change leaves it as it is.
inline const QString notAvailableEnglish = QStringLiteral("N/A");

// Pointers rather than copies: the constants are inline, so each has one address in the whole
// program, and an entry here is the same object that the widgets name. Element type and length are
// deduced from the list, so no count needs changing when an entry is added, and an entry of
// another type, such as the QString texts above, would not compile. A constant left out does
// compile, and code that walks the array then passes it over. The order need not match the
// declarations, as uploadWithdrawn shows.
inline constexpr std::array all{&schoolIdMissing,
                                &unavailable,
                                &saveMissingConfiguration,
                                &errorLoading,
                                &errorSaving,
                                &unreadableValue,
                                &aboutHeading,
                                &descriptiveText,
                                &descriptiveHint,
                                &schoolPhotos,
                                &noPhotos,
                                &uploading,
                                &addPhotos,
                                &saveInfo,
                                &deletePhoto,
                                &aboutSaved,
                                &uploadMissingConfiguration,
                                &chooserTitle,
                                &chooserFilter,
                                &noImagesSelected,
                                &imagesUploaded,
                                &uploadWithdrawn,
                                &noValidFiles,
                                &errorUploading,
                                &imageRemoved,
                                &errorDeleting,
                                &chatHeading,
                                &enableLock,
                                &enableLockDescription,
                                &disableAt,
                                &enableAt,
                                &saveChanges,
                                &chatSaved,
                                &pickTime,
                                &ok,
                                &cancel,
                                &adminsHeading,
                                &addNewAdmin,
                                &loading,
                                &adminsIndexError,
                                &adminsGeneralError,
                                &unnamedAdmin,
                                &youMarker,
                                &emailLine,
                                &departmentLine,
                                &noEmail,
                                &addAdminTitle,
                                &adminFullName,
                                &adminEmail,
                                &adminDepartment,
                                &temporaryPassword,
                                &changeOnFirstLogin,
                                &saveAdmin,
                                &addAdminMissingConfiguration,
                                &enterAllFields,
                                &invalidEmail,
                                &adminRequestSent,
                                &requestFailed};

} // namespace orvella::features::admin::settings::texts
