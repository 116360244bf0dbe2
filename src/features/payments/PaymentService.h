#pragma once

#include "PaymentRecords.h"
#include "cloud/ListenerRegistration.h"
#include "cloud/Snapshot.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvella::cloud {
class AuthBackend;
class CloudError;
class Clock;
class DocumentStore;
} // namespace orvella::cloud

namespace orvella::core {
class SchoolContext;
}

namespace orvella::features::payments {

// One page of the name search; hasMore exactly when the page is full.
struct StudentSearchPage {
    QList<PaymentStudent> students;
    std::optional<cloud::DocumentSnapshot> lastDocument;
    bool hasMore = false;
};

// Reads and writes plans, transactions and reminders, and turns them into each student's payment
// state. Keeps no state: the school id is taken from the school context at every call. Every
// operation may outlive the service (a page closed while a report runs): none touches the service
// after its first wait, only the store, account service, context and clock, which outlive pages.
//
// Reads that decide what a student owes never turn a failure into "nothing paid" or "no plan":
// the details and the report then fail with the error, so that no reminder goes to a family that
// has paid and no payment is recorded twice. A plan that does not exist is a valid "no plan".
class PaymentService {
public:
    PaymentService(cloud::DocumentStore &store, cloud::AuthBackend &auth, core::SchoolContext &schoolContext,
                   std::shared_ptr<cloud::Clock> clock);

    static constexpr int searchPageSize = 20;

    // Plans of the school, newest first, delivered whole after every change. Errors are logged
    // and also handed to onError, so that a list still waiting for its first result can say why.
    cloud::ListenerRegistration watchPlans(std::function<void(QList<PaymentPlan>)> onNext,
                                           std::function<void(const cloud::CloudError &error)> onError) const;
    // Every plan of the school, no order. Fails (logged) rather than answering an empty list: the
    // plan editor relies on it to keep a class out of two plans.
    QCoro::Task<QList<PaymentPlan>> fetchAllPlans() const;
    QCoro::Task<> createPlan(PaymentPlan plan) const;
    QCoro::Task<> updatePlan(PaymentPlan plan) const;
    QCoro::Task<> deletePlan(QString planId) const;
    QCoro::Task<> savePrivatePlan(QString studentId, PaymentPlan plan) const;
    // The first plan naming the class, in the store's order; none when no plan names it. Fails
    // when the read fails or the plan found cannot be read.
    QCoro::Task<std::optional<PaymentPlan>> getPlanForClass(QString classId) const;
    // Fails when the read fails or any transaction cannot be read.
    QCoro::Task<QList<PaymentTransaction>> fetchTransactions(QString studentId) const;
    // Active students of the class by name; empty (logged) on failure or without a school.
    QCoro::Task<QList<PaymentStudent>> fetchStudentsOfClass(QString classId) const;
    // Classes of the school by name; empty (logged) on failure or without a school.
    QCoro::Task<QList<PaymentClass>> fetchClasses() const;
    // Prefix search on the stored lower-case name, 20 per page; empty (logged) on failure.
    QCoro::Task<StudentSearchPage> searchStudents(QString query,
                                                  std::optional<cloud::DocumentSnapshot> after) const;

    QCoro::Task<StudentPaymentDetails> getStudentPaymentDetails(PaymentStudent student) const;
    // Rows of the class's active students that have a plan, in the store's order; every student's
    // reads run at the same time. Fails as a whole when any of them fails.
    QCoro::Task<QList<PaymentReportRow>> generateClassReport(QString classId, QString className) const;
    // One notification per linked parent of each row, all in one batch; returns their number.
    QCoro::Task<int> sendOverdueReminders(QList<PaymentReportRow> rows) const;
    // Adds the transaction and then clears the student's reminders (a failure there is only
    // logged). Returns the transaction as stored, with its new id.
    QCoro::Task<PaymentTransaction> recordPayment(QString currency, QDateTime installmentDueDate,
                                                  QString notes, QDateTime paymentDate, QString studentId,
                                                  double amount) const;
    QCoro::Task<> clearPaymentReminders(QString studentId) const;

    // What the coroutines reach; all of it outlives the pages.
    struct Handles {
        cloud::DocumentStore *store;
        cloud::AuthBackend *auth;
        core::SchoolContext *schoolContext;
        std::shared_ptr<cloud::Clock> clock;
    };

private:
    Handles m_handles;
};

} // namespace orvella::features::payments
