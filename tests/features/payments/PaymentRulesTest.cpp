/*
 * Checks the payment rules on plain values, without a store or a view. Payments are first summed
 * by the day they are due for; status, balance and the state of each installment are then worked
 * out from those sums, the plan and a given "now". A table of cases runs through one parameterized
 * test, and smaller tests cover the day key, exact remainders and installments that fall on the
 * same day. Since "now" is passed in, the results don't depend on when the tests run.
 */
#include "features/payments/PaymentRules.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orvella::features::payments {
namespace {

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// What matters for matching is the day the payment is meant for. The payment date is set to the
// same moment, so no case here has money arriving on another day than the one it is for.
PaymentTransaction payment(double amount, const QDateTime &dueDate)
{
    PaymentTransaction transaction;
    transaction.amountPaid = amount;
    transaction.installmentDueDate = dueDate;
    transaction.paymentDate = dueDate;
    return transaction;
}

PaymentPlan planOf(double total, QList<Installment> installments)
{
    PaymentPlan plan;
    plan.totalAmount = total;
    plan.installments = std::move(installments);
    return plan;
}

// The time of day drops out, so midnight and 23:59 give one key; months and days are padded to two
// digits.
TEST(PaymentRules, DueDateKeyIsTheLocalDay)
{
    EXPECT_EQ(dueDateKey(at(2026, 3, 5, 0, 0)), QStringLiteral("2026-03-05"));
    EXPECT_EQ(dueDateKey(at(2026, 3, 5, 23, 59)), QStringLiteral("2026-03-05"));
    EXPECT_EQ(dueDateKey(at(2026, 12, 31, 12)), QStringLiteral("2026-12-31"));
}

// Each case: a plan, the transactions, "now", and what the rules must say of it.
struct StatusCase {
    // Also becomes part of the test's name, so it has to stay unique after the replacement of
    // characters further down.
    const char *name;
    PaymentPlan plan;
    QList<PaymentTransaction> transactions;
    QDateTime now;
    PaymentStatus status;
    double totalPaid;
    double balance;
    // One expected state for each installment of the plan, in the plan's order.
    QList<InstallmentState> installments;
};

class StatusTable : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTable, MatchesPaymentsByDayAndDecidesTheStatus)
{
    const StatusCase &c = GetParam();
    // Summed once and shared by the checks below, so status, balance and installment states are
    // judged from the same sums.
    const PaidByDueDate paid = paidByDueDate(c.transactions);
    EXPECT_EQ(studentStatus(c.plan, paid, c.now), c.status);
    EXPECT_DOUBLE_EQ(totalPaid(paid), c.totalPaid);
    EXPECT_DOUBLE_EQ(balanceOf(c.plan, paid), c.balance);
    // Stops here if a case lists too few or too many states, since the loop uses one index for
    // both lists.
    ASSERT_EQ(c.plan.installments.size(), c.installments.size());
    for (qsizetype i = 0; i < c.installments.size(); ++i)
        EXPECT_EQ(installmentState(c.plan.installments.at(i), paid, c.now), c.installments.at(i))
            << "installment " << i + 1;
}

// Midnights; the cases add hours to them to get other moments of the same day.
const QDateTime jan1 = at(2026, 1, 1);
const QDateTime feb1 = at(2026, 2, 1);
const QDateTime mar1 = at(2026, 3, 1);
using S = InstallmentState;

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusTable,
    ::testing::Values(StatusCase{"two payments on one installment add up",
                                 planOf(1000, {{500, jan1}, {500, feb1}}),
                                 {payment(200, jan1), payment(300, jan1.addSecs(3600))},
                                 at(2026, 1, 15),
                                 PaymentStatus::onTrack,
                                 500,
                                 500,
                                 {S::paid, S::open}},
                      StatusCase{
                          "same-day installments share one sum",
                          planOf(1000, {{400, jan1.addSecs(8 * 3600)}, {600, jan1.addSecs(20 * 3600)}}),
                          {payment(400, jan1)},
                          at(2025, 12, 1),
                          PaymentStatus::onTrack,
                          400,
                          600,
                          {S::paid, S::open}},
                      StatusCase{"a payment against a replaced plan's day pays no installment",
                                 planOf(1000, {{500, feb1}, {500, mar1}}),
                                 {payment(500, jan1)},
                                 at(2026, 2, 10),
                                 PaymentStatus::overdue,
                                 500,
                                 500,
                                 {S::overdue, S::open}},
                      StatusCase{"paid in full although an installment is short",
                                 planOf(1000, {{600, jan1}, {400, feb1}}),
                                 {payment(500, jan1), payment(500, feb1)},
                                 at(2026, 6, 1),
                                 PaymentStatus::paidInFull,
                                 1000,
                                 0,
                                 {S::overdue, S::paid}},
                      StatusCase{"overpaid: paid in full with a negative balance",
                                 planOf(1000, {{1000, jan1}}),
                                 {payment(1200, jan1)},
                                 at(2026, 6, 1),
                                 PaymentStatus::paidInFull,
                                 1200,
                                 -200,
                                 {S::paid}},
                      StatusCase{"no installments is never overdue",
                                 planOf(1000, {}),
                                 {},
                                 at(2030, 1, 1),
                                 PaymentStatus::onTrack,
                                 0,
                                 1000,
                                 {}},
                      StatusCase{"installments all paid but short of the total: on track",
                                 planOf(1000, {{300, jan1}, {300, feb1}}),
                                 {payment(300, jan1), payment(300, feb1)},
                                 at(2026, 6, 1),
                                 PaymentStatus::onTrack,
                                 600,
                                 400,
                                 {S::paid, S::paid}},
                      StatusCase{"overdue from the first moment of the due day; open the day before",
                                 planOf(1000, {{500, jan1}, {500, feb1}}),
                                 {},
                                 jan1.addMSecs(1),
                                 PaymentStatus::overdue,
                                 0,
                                 1000,
                                 {S::overdue, S::open}},
                      StatusCase{"binary fractions never leave a paid installment unpaid",
                                 planOf(0.8, {{0.8, jan1}}),
                                 {payment(0.7, jan1), payment(0.1, jan1)},
                                 at(2026, 6, 1),
                                 PaymentStatus::paidInFull,
                                 0.8,
                                 0,
                                 {S::paid}},
                      StatusCase{"amounts up to 2^53 stay exact",
                                 planOf(9007199254740992.0, {{9007199254740992.0, jan1}}),
                                 {payment(9007199254740990.0, jan1), payment(2, jan1)},
                                 at(2026, 6, 1),
                                 PaymentStatus::paidInFull,
                                 9007199254740992.0,
                                 0,
                                 {S::paid}}),
    [](const ::testing::TestParamInfo<StatusCase> &info) {
        // GoogleTest accepts just letters, digits and underscores in these names, so "2^53" turns
        // into "2_53". The cast matters because isalnum is undefined for negative values, which a
        // plain char may hold.
        std::string name;
        for (const char *p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(PaymentRules, RemainingIsExactAndNegativeWhenOverpaid)
{
    // Added as doubles the two payments give 0.30000000000000004, and 0.3 minus that would be a
    // tiny negative number. EXPECT_EQ allows no tolerance, so the rules have to remove such noise
    // themselves.
    const PaidByDueDate paid = paidByDueDate({payment(0.1, jan1), payment(0.2, jan1)});
    EXPECT_EQ(remainingOn(paid, {0.3, jan1}), 0.0);
    EXPECT_EQ(remainingOn(paid, {0.2, jan1}), -0.1);
    // Nothing was paid for 1 February, so the whole installment remains; January's money isn't
    // carried over.
    EXPECT_EQ(remainingOn(paid, {1, feb1}), 1.0);
}

TEST(PaymentRules, InstallmentsSharingADayAreNamed)
{
    // The result holds positions counted from 1, not indexes. The first and third installments are
    // two hours apart on 1 January, which gives 1 and 3.
    EXPECT_EQ(installmentsSharingADay({{1, jan1}, {1, feb1}, {1, jan1.addSecs(7200)}}), (QList<int>{1, 3}));
    EXPECT_TRUE(installmentsSharingADay({{1, jan1}, {1, feb1}}).isEmpty());
}

} // namespace
} // namespace orvella::features::payments
