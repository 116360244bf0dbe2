/*
 * Holds the wording of the admin panel as compile-time constants: short section names, longer
 * section titles, and the panel's own loading, error and sign-out texts. Each constant joins a
 * lookup key to its three translations, so code refers to a text by its C++ name and the language
 * is picked elsewhere. The list at the end gathers pointers to the constants, so they can be
 * walked as one set without naming each of them.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::admin::texts {

using core::LocalizedText;

// The order inside the braces is key, Central Kurdish, English, Arabic. Position alone tells the
// languages apart, so a new text must keep this order.
inline constexpr LocalizedText railDashboard{"admin.rail.dashboard", "داشبۆرد", "Dashboard", "لوحة التحكم"};
inline constexpr LocalizedText railClasses{"admin.rail.classes", "پۆلەکان", "Classes", "الصفوف"};
inline constexpr LocalizedText railStudents{"admin.rail.students", "قوتابیان", "Students", "الطلاب"};
inline constexpr LocalizedText railTeachers{"admin.rail.teachers", "مامۆستایان", "Teachers", "المعلمون"};
inline constexpr LocalizedText railPayments{"admin.rail.payments", "پارەدانەکان", "Payments", "المدفوعات"};
inline constexpr LocalizedText railSettings{"admin.rail.settings", "ڕێکخستنەکان", "Settings", "الإعدادات"};
inline constexpr LocalizedText railYearEnd{"admin.rail.yearEnd", "کۆتایی ساڵ", "Year End", "نهاية العام"};
inline constexpr LocalizedText railPrintReports{"admin.rail.printReports", "چاپکردنی ڕاپۆرت", "Print Reports",
                                                "طباعة التقارير"};

// These titles follow the section order of the names above, under admin.title instead of
// admin.rail. Print Reports reads the same in both groups but keeps two keys, so either wording
// can change alone.
inline constexpr LocalizedText titleDashboard{"admin.title.dashboard", "داشبۆردی بەڕێوەبەر",
                                              "Admin Dashboard", "لوحة تحكم المسؤول"};
inline constexpr LocalizedText titleClasses{"admin.title.classes", "بەڕێوەبردنی پۆلەکان", "Manage Classes",
                                            "إدارة الصفوف"};
inline constexpr LocalizedText titleStudents{"admin.title.students", "بەڕێوەبردنی قوتابیان",
                                             "Manage Students", "إدارة الطلاب"};
inline constexpr LocalizedText titleTeachers{"admin.title.teachers", "بەڕێوەبردنی مامۆستایان",
                                             "Manage Teachers", "إدارة المعلمين"};
inline constexpr LocalizedText titlePayments{"admin.title.payments", "بەڕێوەبردنی پارەدانەکان",
                                             "Payment Management", "إدارة المدفوعات"};
inline constexpr LocalizedText titleSettings{"admin.title.settings", "ڕێکخستنەکانی قوتابخانە",
                                             "School Settings", "إعدادات المدرسة"};
inline constexpr LocalizedText titleYearEnd{"admin.title.yearEnd", "بەڕێوەبردنی کۆتایی ساڵی خوێندن",
                                            "Year End Management", "إدارة نهاية العام الدراسي"};
inline constexpr LocalizedText titlePrintReports{"admin.title.printReports", "چاپکردنی ڕاپۆرت",
                                                 "Print Reports", "طباعة التقارير"};

inline constexpr LocalizedText panelLoading{"admin.panel.loading", "پانێڵی بەڕێوەبەر بار دەکرێت...",
                                            "Admin Panel Loading...", "جارٍ تحميل لوحة المسؤول..."};
// Neighbouring literals join into one string, so the Kurdish text needs the space at the end of
// its first piece; the commas separate the languages.
inline constexpr LocalizedText schoolIdMissing{
    "admin.panel.schoolIdMissing",
    "هەڵەی مەترسیدار: ناسنامەی قوتابخانە نەدۆزرایەوە. تکایە پەیوەندی بە تیمی پشتگیرییەوە بکە. لەوانەیە "
    "بەرنامەکە بە دروستی کار نەکات.",
    "CRITICAL: School identifier missing. Please contact support. App may not work correctly.",
    "خطأ حرج: معرّف المدرسة مفقود. يرجى التواصل مع فريق الدعم. قد لا يعمل التطبيق بشكل صحيح."};
inline constexpr LocalizedText signOut{"admin.panel.signOut", "چوونەدەرەوە", "Sign Out", "تسجيل الخروج"};

// Filled by hand: a constant added above is not in this list until its address is added here too.
// The element type and the length are deduced from the entries, so no count needs updating.
inline constexpr std::array all{&railDashboard,  &railClasses,     &railStudents,  &railTeachers,
                                &railPayments,   &railSettings,    &railYearEnd,   &railPrintReports,
                                &titleDashboard, &titleClasses,    &titleStudents, &titleTeachers,
                                &titlePayments,  &titleSettings,   &titleYearEnd,  &titlePrintReports,
                                &panelLoading,   &schoolIdMissing, &signOut};

} // namespace orvella::features::admin::texts
