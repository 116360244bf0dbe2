/*
 * Constant texts for the payment pages, each made of a lookup key followed by its Kurdish, English
 * and Arabic wording. They are inline, so the sources that include this header share one object
 * per text, and the pointers in the closing list mean the same objects everywhere.
 */
#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::features::payments::texts {

using core::LocalizedText;

// The frame and what every payment view shares.
inline constexpr LocalizedText title{"payments.title", "بەڕێوەبردنی پارەدانەکان", "Payment Management",
                                     "إدارة المدفوعات"};
inline constexpr LocalizedText tabPlans{"payments.tab.plans", "پلانەکانی پارەدان", "Payment Plans",
                                        "خطط الدفع"};
inline constexpr LocalizedText tabStudents{"payments.tab.students", "پارەدانی قوتابیان", "Student Payments",
                                           "مدفوعات الطلاب"};
inline constexpr LocalizedText tabReports{"payments.tab.reports", "ڕاپۆرتەکان", "Reports", "التقارير"};
inline constexpr LocalizedText addClassPlan{"payments.addClassPlan", "زیادکردنی پلانێکی نوێ بۆ پۆل",
                                            "Add New Class-Wide Plan", "إضافة خطة جديدة على مستوى الصف"};
inline constexpr LocalizedText loading{"payments.loading", "بار دەکرێت...", "Loading...", "جارٍ التحميل..."};
// %1 is replaced by the detail of the failure; a wording without it would drop that detail in its
// language.
inline constexpr LocalizedText error{"payments.error", "هەڵە: %1", "Error: %1", "خطأ: %1"};
inline constexpr LocalizedText statusPaid{"payments.status.paid", "دراوە", "Paid", "مدفوع"};
inline constexpr LocalizedText statusOverdue{"payments.status.overdue", "دواکەوتوو", "Overdue", "متأخر"};
inline constexpr LocalizedText statusOnTrack{"payments.status.onTrack", "لە کاتی خۆیدا", "On Track",
                                             "في الموعد"};
// Filled by hand: a text declared above but not added here stays invisible to code that walks this
// list.
inline constexpr std::array all{&title,   &tabPlans, &tabStudents, &tabReports,    &addClassPlan,
                                &loading, &error,    &statusPaid,  &statusOverdue, &statusOnTrack};

} // namespace orvella::features::payments::texts
