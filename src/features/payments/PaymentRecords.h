#pragma once

#include "cloud/Snapshot.h"
#include "cloud/Value.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvella::features::payments {

// One installment of a plan. The array order is the numbering shown to users; it is not sorted.
struct Installment {
    double amount = 0;
    QDateTime dueDate; // local date-time

    friend bool operator==(const Installment &, const Installment &) = default;
};

// A class-wide plan (schools/{id}/payment_plans) or a student's private plan (its single
// payment_overrides/student_override document): the same shape.
struct PaymentPlan {
    QString id;
    QString planName = QStringLiteral("Unnamed Plan");
    QString schoolId;
    double totalAmount = 0;
    QString currency = QStringLiteral("USD");
    QList<Installment> installments;
    QStringList appliedToClassIds;
    QDateTime createdAt;

    // Throws CloudError(invalid-argument) when an installment lacks its amount or due date: such a
    // plan cannot be read at all. A missing createdAt reads as `now`.
    static PaymentPlan fromSnapshot(const cloud::DocumentSnapshot &document, const QDateTime &now);
    // Exactly the seven stored fields; createdAt as the record's own timestamp.
    cloud::ValueMap toFields() const;

    friend bool operator==(const PaymentPlan &, const PaymentPlan &) = default;
};

struct PaymentTransaction {
    QString id;
    double amountPaid = 0;
    QString currency = QStringLiteral("USD");
    QDateTime paymentDate;
    QDateTime installmentDueDate;
    QString notes;
    QString recordedBy;
    QString schoolId;

    // Throws CloudError(invalid-argument) without paymentDate or installmentDueDate.
    static PaymentTransaction fromSnapshot(const cloud::DocumentSnapshot &document);
};

struct PaymentStudent {
    QString id;
    QString studentName = QStringLiteral("Unnamed Student");
    QString classId;

    static PaymentStudent fromSnapshot(const cloud::DocumentSnapshot &document);
    friend bool operator==(const PaymentStudent &, const PaymentStudent &) = default;
};

struct PaymentClass {
    QString id;
    QString name = QStringLiteral("Unnamed Class");

    static PaymentClass fromSnapshot(const cloud::DocumentSnapshot &document);
    friend bool operator==(const PaymentClass &, const PaymentClass &) = default;
};

// Sums paid per installment day, keyed by dueDateKey.
using PaidByDueDate = QMap<QString, double>;

struct StudentPaymentDetails {
    std::optional<PaymentPlan> plan;
    PaidByDueDate paidByDueDate;
    bool isOverride = false;
};

enum class PaymentStatus { onTrack, overdue, paidInFull };

struct PaymentReportRow {
    QString studentId;
    QString studentName;
    QString className;
    QString currency;
    double totalAmount = 0;
    double totalPaid = 0;
    PaymentStatus status = PaymentStatus::onTrack;

    double balance() const;
    friend bool operator==(const PaymentReportRow &, const PaymentReportRow &) = default;
};

} // namespace orvella::features::payments
