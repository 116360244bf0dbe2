/*
 * Matches payments to installments by local calendar day and decides what is paid, overdue or
 * open. Transactions are first summed per day into a map, which the status and balance functions
 * then take beside the plan or installment. Amounts are added and compared as thousandths and
 * become doubles again only in the results.
 */
#include "PaymentRules.h"

#include <cmath>
#include <limits>

namespace orvella::features::payments {

// The conversion comes before the date is taken: 23:30 UTC on 1 March falls on 2 March at UTC+2.
QString dueDateKey(const QDateTime &dateTime)
{
    return dateTime.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

Thousandths toThousandths(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    // The whole part of a double is exact; only the fraction is rounded, to the thousandth.
    const double whole = std::trunc(amount);
    const double fraction = amount - whole;
    // 12.345 gives 12000 + 345 = 12345. A fraction may round up to a full unit: 1.9996 gives 1000
    // + 1000 = 2000.
    return static_cast<Thousandths>(whole) * 1000 + static_cast<Thousandths>(std::llround(fraction * 1000));
}

double fromThousandths(Thousandths value)
{
    // Division and remainder both keep the sign, so -1500 splits into -1 and -500 and gives -1.5.
    const Thousandths whole = value / 1000;
    const Thousandths rest = value % 1000;
    return static_cast<double>(whole) + static_cast<double>(rest) / 1000.0;
}

namespace {

// Two installments due on the same day each see that day's whole sum, which is why
// installmentsSharingADay exists.
Thousandths paidOnThousandths(const PaidByDueDate &paid, const Installment &installment)
{
    return toThousandths(paid.value(dueDateKey(installment.dueDate), 0.0));
}

Thousandths totalPaidThousandths(const PaidByDueDate &paid)
{
    Thousandths sum = 0;
    for (const double value : paid)
        sum += toThousandths(value);
    return sum;
}

} // namespace

PaidByDueDate paidByDueDate(const QList<PaymentTransaction> &transactions)
{
    QMap<QString, Thousandths> sums;
    for (const PaymentTransaction &transaction : transactions)
        sums[dueDateKey(transaction.installmentDueDate)] += toThousandths(transaction.amountPaid);
    PaidByDueDate paid;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        paid.insert(it.key(), fromThousandths(it.value()));
    return paid;
}

double paidOn(const PaidByDueDate &paid, const Installment &installment)
{
    return fromThousandths(paidOnThousandths(paid, installment));
}

double totalPaid(const PaidByDueDate &paid)
{
    return fromThousandths(totalPaidThousandths(paid));
}

double remainingOn(const PaidByDueDate &paid, const Installment &installment)
{
    return fromThousandths(toThousandths(installment.amount) - paidOnThousandths(paid, installment));
}

InstallmentState installmentState(const Installment &installment, const PaidByDueDate &paid,
                                  const QDateTime &now)
{
    // Tested before the date, so an installment paid late is not overdue, and one with amount 0
    // counts as paid.
    if (toThousandths(installment.amount) - paidOnThousandths(paid, installment) <= 0)
        return InstallmentState::paid;
    return installment.dueDate < now ? InstallmentState::overdue : InstallmentState::open;
}

PaymentStatus studentStatus(const PaymentPlan &plan, const PaidByDueDate &paid, const QDateTime &now)
{
    // With a total of 300 and 300 paid, the student is paid in full even if the payments lie on
    // days that leave an installment uncovered.
    if (toThousandths(plan.totalAmount) - totalPaidThousandths(paid) <= 0)
        return PaymentStatus::paidInFull;
    for (const Installment &installment : plan.installments) {
        if (installmentState(installment, paid, now) == InstallmentState::overdue)
            return PaymentStatus::overdue;
    }
    return PaymentStatus::onTrack;
}

double balanceOf(const PaymentPlan &plan, const PaidByDueDate &paid)
{
    return fromThousandths(toThousandths(plan.totalAmount) - totalPaidThousandths(paid));
}

// Counts the days first, then collects the numbers in list order: days A, B, A give 1 and 3.
QList<int> installmentsSharingADay(const QList<Installment> &installments)
{
    QMap<QString, int> perDay;
    for (const Installment &installment : installments)
        ++perDay[dueDateKey(installment.dueDate)];
    QList<int> numbers;
    for (qsizetype i = 0; i < installments.size(); ++i) {
        if (perDay.value(dueDateKey(installments.at(i).dueDate)) > 1)
            numbers.append(static_cast<int>(i + 1));
    }
    return numbers;
}

} // namespace orvella::features::payments
