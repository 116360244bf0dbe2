/*
 * Turns stored documents into payment records, and plans back into stored fields. Each
 * fromSnapshot starts from a record with its default values and replaces what the document holds
 * in the expected type, so a missing or mistyped name, currency or total does not stop the
 * reading. Installment amounts and the dates of installments and transactions are treated
 * strictly: without them the whole document is refused.
 */
#include "PaymentRecords.h"

#include "PaymentRules.h"
#include "cloud/CloudError.h"
#include "core/model/DataModel.h"
#include "core/model/FieldReaders.h"

namespace orvella::features::payments {

namespace field = model::field;

namespace {

// A value of another type counts as missing: the text "12" gives the fallback, not 12.
double numberOr(const cloud::ValueMap &data, const QString &name, double fallback)
{
    const auto it = data.find(name);
    return it != data.end() && it->isNumber() ? it->toDouble() : fallback;
}

QString textOr(const cloud::ValueMap &data, const QString &name, const QString &fallback)
{
    const auto it = data.find(name);
    return it != data.end() && it->isString() ? it->toString() : fallback;
}

// Leaves the choice to the caller: createdAt is replaced by a default, while a missing due date or
// payment date refuses the document.
std::optional<QDateTime> localTime(const cloud::ValueMap &data, const QString &name)
{
    const auto it = data.find(name);
    if (it == data.end() || !it->isTimestamp())
        return std::nullopt;
    return it->toTimestamp().toDateTime().toLocalTime();
}

// Being noreturn, it ends the reading at the call, so the optional dates dereferenced after it are
// known to be set.
[[noreturn]] void unreadable(const QString &what)
{
    throw cloud::CloudError(cloud::ErrorCode::InvalidArgument, what);
}

} // namespace

PaymentPlan PaymentPlan::fromSnapshot(const cloud::DocumentSnapshot &document, const QDateTime &now)
{
    const cloud::ValueMap &data = document.data();
    PaymentPlan plan;
    plan.id = document.id();
    // The record's own default serves as the fallback, so the default text is written only in the
    // header.
    plan.planName = textOr(data, field::planName, plan.planName);
    plan.schoolId = textOr(data, field::schoolId, {});
    plan.totalAmount = numberOr(data, field::totalAmount, 0);
    plan.currency = textOr(data, field::currency, plan.currency);
    // A missing or non-array field leaves the plan without installments and is no error; only a
    // bad element inside the array is.
    if (const auto it = data.find(field::installments); it != data.end() && it->isArray()) {
        for (const cloud::Value &element : *it->arrayPtr()) {
            const cloud::ValueMap *entry = element.mapPtr();
            const auto amount = entry ? entry->find(field::amount) : cloud::ValueMap::const_iterator{};
            const auto due = entry ? localTime(*entry, field::dueDate) : std::nullopt;
            // The order of the tests matters: the entry must exist before its end is asked for,
            // and the amount must be found before its type is read.
            if (!entry || amount == entry->end() || !amount->isNumber() || !due)
                unreadable(QStringLiteral("Payment plan %1 has an installment without amount or due date.")
                               .arg(document.path().toString()));
            plan.installments.append({amount->toDouble(), *due});
        }
    }
    plan.appliedToClassIds = model::textList(document, field::appliedToClassIds);
    // The moment comes from the caller, so plans of one list that lack the field all get the same
    // time.
    plan.createdAt = localTime(data, field::createdAt).value_or(now);
    return plan;
}

// The id is left out because the document path carries it. Rows keep the order of the list, which
// is the numbering users see.
cloud::ValueMap PaymentPlan::toFields() const
{
    cloud::ValueArray rows;
    for (const Installment &installment : installments) {
        rows.append(cloud::ValueMap{
            {field::amount, installment.amount},
            {field::dueDate, cloud::Timestamp::fromDateTime(installment.dueDate)},
        });
    }
    return {
        {field::planName, planName},
        {field::schoolId, schoolId},
        {field::totalAmount, totalAmount},
        {field::currency, currency},
        {field::installments, rows},
        {field::appliedToClassIds, model::toValueArray(appliedToClassIds)},
        {field::createdAt, cloud::Timestamp::fromDateTime(createdAt)},
    };
}

PaymentTransaction PaymentTransaction::fromSnapshot(const cloud::DocumentSnapshot &document)
{
    const cloud::ValueMap &data = document.data();
    const auto paymentDate = localTime(data, field::paymentDate);
    const auto dueDate = localTime(data, field::installmentDueDate);
    // Checked before the record is filled. A missing amount, by contrast, reads as 0 and adds
    // nothing to the sums.
    if (!paymentDate || !dueDate)
        unreadable(QStringLiteral("Transaction %1 lacks its payment date or installment due date.")
                       .arg(document.path().toString()));
    PaymentTransaction transaction;
    transaction.id = document.id();
    transaction.amountPaid = numberOr(data, field::amountPaid, 0);
    transaction.currency = textOr(data, field::currency, transaction.currency);
    transaction.paymentDate = *paymentDate;
    transaction.installmentDueDate = *dueDate;
    transaction.notes = textOr(data, field::notes, {});
    transaction.recordedBy = textOr(data, field::recordedBy, {});
    transaction.schoolId = textOr(data, field::schoolId, {});
    return transaction;
}

PaymentStudent PaymentStudent::fromSnapshot(const cloud::DocumentSnapshot &document)
{
    PaymentStudent student;
    student.id = document.id();
    student.studentName = textOr(document.data(), field::studentName, student.studentName);
    student.classId = textOr(document.data(), field::classId, {});
    return student;
}

PaymentClass PaymentClass::fromSnapshot(const cloud::DocumentSnapshot &document)
{
    PaymentClass schoolClass;
    schoolClass.id = document.id();
    schoolClass.name = textOr(document.data(), field::name, schoolClass.name);
    return schoolClass;
}

// Subtracts in whole thousandths: 0.8 less 0.7 becomes 800 - 700 = 100, which is 0.1, where plain
// doubles give slightly more. Negative when more was paid than the total.
double PaymentReportRow::balance() const
{
    return fromThousandths(toThousandths(totalAmount) - toThousandths(totalPaid));
}

} // namespace orvella::features::payments
