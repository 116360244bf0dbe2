#pragma once

#include "PaymentRecords.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace orvella::features::payments {

// The local calendar day of a date-time, "yyyy-MM-dd": payments meet installments by day alone.
QString dueDateKey(const QDateTime &dateTime);

// Amounts are summed and compared as whole thousandths (the finest unit amountFormat shows) held
// in 128 bits, so that neither binary fractions (0.7 + 0.1 ≠ 0.8 in doubles) nor sums beyond 2^53
// can turn a paid installment into an unpaid one.
__extension__ typedef __int128 Thousandths;
Thousandths toThousandths(double amount);
double fromThousandths(Thousandths value);

// Adds each transaction's amount under the day of the installment it was recorded against.
PaidByDueDate paidByDueDate(const QList<PaymentTransaction> &transactions);
// What was paid on one installment: the sum of its day, or 0.
double paidOn(const PaidByDueDate &paid, const Installment &installment);
// Everything paid, also against days that match no installment of the current plan.
double totalPaid(const PaidByDueDate &paid);
// Amount minus paid, exact to the thousandth; negative when overpaid.
double remainingOn(const PaidByDueDate &paid, const Installment &installment);

enum class InstallmentState { paid, overdue, open };
// Overdue from the first moment of the due date-time on (strictly before `now`).
InstallmentState installmentState(const Installment &installment, const PaidByDueDate &paid,
                                  const QDateTime &now);
// totalAmount alone decides "paid in full"; then any overdue installment; otherwise on track.
PaymentStatus studentStatus(const PaymentPlan &plan, const PaidByDueDate &paid, const QDateTime &now);
// Total amount minus total paid, exact to the thousandth.
double balanceOf(const PaymentPlan &plan, const PaidByDueDate &paid);

// Installment numbers (from 1) that share their day with another installment of the list.
QList<int> installmentsSharingADay(const QList<Installment> &installments);

} // namespace orvella::features::payments
