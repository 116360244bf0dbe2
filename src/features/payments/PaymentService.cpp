/*
 * Reads and writes plans, transactions and parent reminders in the document store, and builds the
 * payment report of a class. The public methods pass a copy of the handles to free coroutines that
 * do the work. A student's plan is looked for first as a private one and then through the class,
 * and the report joins it with the sums of that student's transactions. Reminders are written for
 * linked parents and removed again after a payment is recorded. The report logs a failure and
 * passes it on, whereas the class, student and search lists answer a failed query with an empty
 * result.
 */
#include "PaymentService.h"

#include "PaymentRules.h"
#include "cloud/AuthBackend.h"
#include "cloud/Clock.h"
#include "cloud/CloudError.h"
#include "cloud/DocumentStore.h"
#include "cloud/ForwardingDocumentStore.h"
#include "core/async/Detached.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolContext.h"

#include <exception>
#include <variant>
#include <vector>

namespace orvella::features::payments {

namespace collection = model::collection;
namespace field = model::field;
using Handles = PaymentService::Handles;

namespace {

const QString noSchoolForPlans =
    QStringLiteral("CRITICAL: School ID is null. Cannot perform payment operations.");
const QString noSchool = QStringLiteral("School ID is null.");

QString describe(const std::exception_ptr &error)
{
    return core::async::describe(error);
}

// An empty id counts as no school, so it does not end up as a path segment or filter value. The
// result is a copy, so a running coroutine keeps the school it started with even if the context
// changes meanwhile.
std::optional<QString> schoolOf(const Handles &h)
{
    const std::optional<QString> &id = h.schoolContext->schoolId();
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

// For operations that cannot go on without a school. Thrown inside a coroutine, the error reaches
// the caller when the task is awaited.
QString requireSchool(const Handles &h, const QString &message)
{
    const std::optional<QString> school = schoolOf(h);
    if (!school)
        throw cloud::CloudError(cloud::ErrorCode::FailedPrecondition, message);
    return *school;
}

// Class-wide plans live below their school, so the path alone limits a read to that school and no
// filter is needed.
cloud::CollectionPath plansOf(const QString &schoolId)
{
    return cloud::CollectionPath::fromSegments({collection::schools, schoolId, collection::paymentPlans});
}

cloud::DocumentPath studentPath(const QString &studentId)
{
    return cloud::DocumentPath::fromSegments({collection::students, studentId});
}

// The document id is fixed, so a student has at most one private plan, and each save addresses the
// same document.
cloud::DocumentPath privatePlanPath(const QString &studentId)
{
    return studentPath(studentId)
        .collection(collection::paymentOverrides)
        .document(model::studentOverrideDocumentId);
}

// One unreadable plan throws and fails the whole list; no shortened list is returned.
QList<PaymentPlan> readPlans(const cloud::QuerySnapshot &documents, const QDateTime &now)
{
    QList<PaymentPlan> plans;
    for (const cloud::DocumentSnapshot &document : documents)
        plans.append(PaymentPlan::fromSnapshot(document, now));
    return plans;
}

// Takes the time from the clock handle, so overdue checks and default creation times follow the
// same source.
QDateTime nowOf(const Handles &h)
{
    return h.clock->nowDateTime().toLocalTime();
}

// Each step is a free coroutine over the handles, so that none touches a service that its page
// may already have released.

QCoro::Task<QList<PaymentPlan>> fetchAllPlans(Handles h)
{
    try {
        // Inside the try, so that a missing school is logged in the same way as a failed query.
        const QString school = requireSchool(h, noSchoolForPlans);
        const cloud::QuerySnapshot documents = co_await h.store->getQuery(cloud::Query(plansOf(school)));
        co_return readPlans(documents, nowOf(h));
    } catch (...) {
        core::log::line(QLatin1String("Error fetching all payment plans once: ") +
                        describe(std::current_exception()));
        throw;
    }
}

// The id of the plan matters only for an update, where it names the document. On creation the
// store gives the id, and any id already in the plan is ignored, since toFields does not write it.
QCoro::Task<> writePlan(Handles h, PaymentPlan plan, bool create)
{
    try {
        const QString school = requireSchool(h, noSchoolForPlans);
        if (create)
            co_await h.store->add(plansOf(school), plan.toFields());
        else
            co_await h.store->update(plansOf(school).document(plan.id), plan.toFields());
    } catch (...) {
        core::log::line((create ? QLatin1String("Error creating payment plan: ")
                                : QLatin1String("Error updating payment plan: ")) +
                        describe(std::current_exception()));
        throw;
    }
}

// Removes the plan document alone. Transactions are stored below the students, so recorded
// payments stay and go on counting in the sums.
QCoro::Task<> deletePlan(Handles h, QString planId)
{
    try {
        const QString school = requireSchool(h, noSchoolForPlans);
        co_await h.store->remove(plansOf(school).document(planId));
    } catch (...) {
        core::log::line(QLatin1String("Error deleting payment plan: ") + describe(std::current_exception()));
        throw;
    }
}

QCoro::Task<> savePrivatePlan(Handles h, QString studentId, PaymentPlan plan)
{
    // Serves only as a guard: the path is built from the student, so the returned id is not used.
    // It stands before the try, so this failure is thrown without a log line.
    requireSchool(h, noSchool);
    try {
        co_await h.store->set(privatePlanPath(studentId), plan.toFields());
    } catch (...) {
        core::log::line(QLatin1String("Error saving student override plan: ") +
                        describe(std::current_exception()));
        throw;
    }
}

// Finds the plan through its list of class ids, because a class holds no reference to a plan here.
// One document is enough, as a single plan counts for a class. Finding none is a normal answer and
// not an error.
QCoro::Task<std::optional<PaymentPlan>> getPlanForClass(Handles h, QString classId)
{
    try {
        const QString school = requireSchool(h, noSchoolForPlans);
        const cloud::Query query =
            cloud::Query(plansOf(school))
                .where(field::appliedToClassIds, cloud::FilterOp::ArrayContains, classId)
                .limit(1);
        const cloud::QuerySnapshot documents = co_await h.store->getQuery(query);
        if (documents.isEmpty())
            co_return std::nullopt;
        co_return PaymentPlan::fromSnapshot(documents.first(), nowOf(h));
    } catch (...) {
        core::log::line(QString(QLatin1String("Error fetching plan for class %1: ")).arg(classId) +
                        describe(std::current_exception()));
        throw;
    }
}

// Needs no school, since the path starts at the student. One unreadable transaction fails the
// whole read; skipping it would make the paid sum too low and could show a paid installment as
// overdue.
QCoro::Task<QList<PaymentTransaction>> fetchTransactions(Handles h, QString studentId)
{
    try {
        const cloud::QuerySnapshot documents = co_await h.store->getQuery(
            cloud::Query(studentPath(studentId).collection(collection::transactions)));
        QList<PaymentTransaction> transactions;
        for (const cloud::DocumentSnapshot &document : documents)
            transactions.append(PaymentTransaction::fromSnapshot(document));
        co_return transactions;
    } catch (...) {
        core::log::line(
            QString(QLatin1String("Error fetching transactions for student %1: ")).arg(studentId) +
            describe(std::current_exception()));
        throw;
    }
}

// Leaves the order open: fetchStudentsOfClass adds sorting by name, while the report takes the
// students as the store returns them.
cloud::Query activeStudentsOf(const QString &school, const QString &classId)
{
    return cloud::Query(cloud::CollectionPath::fromSegments({collection::students}))
        .where(field::schoolId, cloud::FilterOp::Equal, school)
        .where(field::classId, cloud::FilterOp::Equal, classId)
        .where(field::status, cloud::FilterOp::Equal, model::studentStatus::active);
}

cloud::Query classesOf(const QString &school)
{
    return cloud::Query(cloud::CollectionPath::fromSegments({collection::classes}))
        .where(field::schoolId, cloud::FilterOp::Equal, school)
        .orderBy(field::name);
}

// Both filters must agree with what reminderFields writes. If the type text or the student field
// changed on one side only, clearing would no longer find the reminders.
cloud::Query remindersOf(const QString &parentUid, const QString &studentId)
{
    return cloud::Query(cloud::DocumentPath::fromSegments({collection::users, parentUid})
                            .collection(collection::notifications))
        .where(field::type, cloud::FilterOp::Equal, QStringLiteral("payment_reminder"))
        .where(field::studentId, cloud::FilterOp::Equal, studentId);
}

// Without a school, or when the query or a record fails, the list is empty. The caller cannot tell
// this from a class without active students; only the log shows a failure.
QCoro::Task<QList<PaymentStudent>> fetchStudentsOfClass(Handles h, QString classId)
{
    const std::optional<QString> school = schoolOf(h);
    if (!school)
        co_return QList<PaymentStudent>{};
    try {
        const cloud::QuerySnapshot documents =
            co_await h.store->getQuery(activeStudentsOf(*school, classId).orderBy(field::studentName));
        QList<PaymentStudent> students;
        for (const cloud::DocumentSnapshot &document : documents)
            students.append(PaymentStudent::fromSnapshot(document));
        co_return students;
    } catch (...) {
        core::log::line(QString(QLatin1String("Error fetching students for class %1: ")).arg(classId) +
                        describe(std::current_exception()));
        co_return QList<PaymentStudent>{};
    }
}

// Answers a missing school or a failure with an empty list, as fetchStudentsOfClass does.
QCoro::Task<QList<PaymentClass>> fetchClasses(Handles h)
{
    const std::optional<QString> school = schoolOf(h);
    if (!school)
        co_return QList<PaymentClass>{};
    try {
        const cloud::Query query = classesOf(*school);
        const cloud::QuerySnapshot documents = co_await h.store->getQuery(query);
        QList<PaymentClass> classes;
        for (const cloud::DocumentSnapshot &document : documents)
            classes.append(PaymentClass::fromSnapshot(document));
        co_return classes;
    } catch (...) {
        core::log::line(QLatin1String("Error fetching classes: ") + describe(std::current_exception()));
        co_return QList<PaymentClass>{};
    }
}

// Returns one page of active students whose lower-case name begins with the query. To go on, the
// caller passes the lastDocument of the previous page as the cursor, with the same query.
QCoro::Task<StudentSearchPage> searchStudents(Handles h, QString query,
                                              std::optional<cloud::DocumentSnapshot> after)
{
    const std::optional<QString> school = schoolOf(h);
    // An empty query would match every name, so it is answered with an empty page before the store
    // is asked.
    if (!school || query.isEmpty())
        co_return StudentSearchPage{};
    try {
        // Prefix search as a range: "An" becomes "an", and the range runs from "an" up to "an"
        // followed by U+F8FF, a code point that sorts after ordinary letters. "anna" and "andrew"
        // lie inside it, "bob" does not.
        const QString prefix = query.toLower();
        cloud::Query search =
            cloud::Query(cloud::CollectionPath::fromSegments({collection::students}))
                .where(field::schoolId, cloud::FilterOp::Equal, *school)
                .where(field::status, cloud::FilterOp::Equal, model::studentStatus::active)
                .where(field::studentNameLower, cloud::FilterOp::GreaterOrEqual, prefix)
                .where(field::studentNameLower, cloud::FilterOp::Less, QString(prefix + QChar(0xF8FF)))
                .orderBy(field::studentNameLower)
                .limit(PaymentService::searchPageSize);
        // The cursor refers to the sort order above, so the sort field and the filters must stay
        // the same between pages.
        if (after)
            search = search.startAfter(*after);
        const cloud::QuerySnapshot documents = co_await h.store->getQuery(search);
        StudentSearchPage page;
        for (const cloud::DocumentSnapshot &document : documents)
            page.students.append(PaymentStudent::fromSnapshot(document));
        if (!documents.isEmpty())
            page.lastDocument = documents.last();
        // A full page is taken as a sign that more follow. When the matches end exactly at a page
        // boundary, the next request returns an empty page, and hasMore turns false there.
        page.hasMore = documents.size() == PaymentService::searchPageSize;
        co_return page;
    } catch (...) {
        core::log::line(QString(QLatin1String("Error searching students with query \"%1\": ")).arg(query) +
                        describe(std::current_exception()));
        co_return StudentSearchPage{};
    }
}

// A private plan replaces the class plan entirely; the two are not merged. Errors of any step pass
// through to the caller.
QCoro::Task<StudentPaymentDetails> getStudentPaymentDetails(Handles h, PaymentStudent student)
{
    StudentPaymentDetails details;
    const cloud::DocumentSnapshot privatePlan = co_await h.store->getDocument(privatePlanPath(student.id));
    if (privatePlan.exists()) {
        details.plan = PaymentPlan::fromSnapshot(privatePlan, nowOf(h));
        details.isOverride = true;
    } else {
        details.plan = co_await getPlanForClass(h, student.classId);
    }
    // Without a plan there is nothing to compare payments with, so the transactions are not read
    // and the sums stay empty.
    if (!details.plan)
        co_return details;
    // Takes all the student's transactions, including those recorded against due dates that the
    // present plan no longer has; totalPaid counts them too.
    details.paidByDueDate = paidByDueDate(co_await fetchTransactions(h, student.id));
    co_return details;
}

// A student's details or the failure that stopped them, so that every started lookup is awaited.
using DetailsOutcome = std::variant<StudentPaymentDetails, std::exception_ptr>;

// Hands a failure back as a value, so that awaiting one lookup cannot throw out of the loop that
// collects the others.
QCoro::Task<DetailsOutcome> detailsOutcome(Handles h, PaymentStudent student)
{
    try {
        co_return co_await getStudentPaymentDetails(h, std::move(student));
    } catch (...) {
        co_return std::current_exception();
    }
}

// Makes one row for each active student who has a plan. The class name is only copied into the
// rows; the query uses the class id. Without a school the report is empty, whereas a failed lookup
// is logged and thrown.
QCoro::Task<QList<PaymentReportRow>> generateClassReport(Handles h, QString classId, QString className)
{
    try {
        const std::optional<QString> school = schoolOf(h);
        if (!school)
            co_return QList<PaymentReportRow>{};
        const cloud::QuerySnapshot documents = co_await h.store->getQuery(activeStudentsOf(*school, classId));
        QList<PaymentStudent> students;
        for (const cloud::DocumentSnapshot &document : documents)
            students.append(PaymentStudent::fromSnapshot(document));
        // All lookups start before the first is awaited, so they run at the same time.
        std::vector<QCoro::Task<DetailsOutcome>> lookups;
        lookups.reserve(static_cast<std::size_t>(students.size()));
        // A QCoro task begins to run when it is called, so this loop already sends out the first
        // request of each student. Handles and student are passed by value and live on in each
        // coroutine.
        for (const PaymentStudent &student : students)
            lookups.push_back(detailsOutcome(h, student));
        // Outcomes are collected in the order of the students, so the same index fits both lists
        // below, whichever lookup finished first.
        std::vector<DetailsOutcome> outcomes;
        outcomes.reserve(lookups.size());
        for (QCoro::Task<DetailsOutcome> &lookup : lookups)
            outcomes.push_back(co_await std::move(lookup));
        // Taken once after the lookups, so that all rows are judged against the same moment.
        const QDateTime now = nowOf(h);
        QList<PaymentReportRow> rows;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            // The first failure in student order fails the whole report, since a missing row would
            // look like a student without a plan. By now every lookup has ended.
            if (const auto *error = std::get_if<std::exception_ptr>(&outcomes[i]))
                std::rethrow_exception(*error);
            const StudentPaymentDetails &details = std::get<StudentPaymentDetails>(outcomes[i]);
            if (!details.plan)
                continue;
            const PaymentStudent &student = students.at(static_cast<qsizetype>(i));
            rows.append({student.id, student.studentName, className, details.plan->currency,
                         details.plan->totalAmount, totalPaid(details.paidByDueDate),
                         studentStatus(*details.plan, details.paidByDueDate, now)});
        }
        co_return rows;
    } catch (...) {
        core::log::line(QLatin1String("Error generating real-time payment report: ") +
                        describe(std::current_exception()));
        throw;
    }
}

// The id is left out because the store assigns it. Both dates must be written:
// PaymentTransaction::fromSnapshot refuses a document that lacks either.
cloud::ValueMap transactionFields(const PaymentTransaction &transaction)
{
    return {
        {field::amountPaid, transaction.amountPaid},
        {field::currency, transaction.currency},
        {field::paymentDate, cloud::Timestamp::fromDateTime(transaction.paymentDate)},
        {field::installmentDueDate, cloud::Timestamp::fromDateTime(transaction.installmentDueDate)},
        {field::notes, transaction.notes},
        {field::recordedBy, transaction.recordedBy},
        {field::schoolId, transaction.schoolId},
    };
}

// The id is generated here because a batch needs the full path of a new document before it is
// committed.
cloud::DocumentPath newNotificationOf(const QString &parentUid)
{
    return cloud::DocumentPath::fromSegments({collection::users, parentUid})
        .collection(collection::notifications)
        .document(cloud::generateDocumentId());
}

// The time is filled in by the server, so it does not depend on this machine's clock. The type and
// the student id are what remindersOf later searches by.
cloud::ValueMap reminderFields(const PaymentReportRow &row, const QString &school)
{
    return {
        {field::title, QStringLiteral("Payment Reminder")},
        {field::body, QStringLiteral("A friendly reminder that a payment for %1 is overdue. "
                                     "Please contact the school office.")
                          .arg(row.studentName)},
        {field::createdAt, cloud::Value::serverTimestamp()},
        {field::isRead, false},
        {field::schoolId, school},
        {field::type, QStringLiteral("payment_reminder")},
        {field::studentId, row.studentId},
    };
}

// Writes a reminder for each linked parent of each row and returns the number of notifications,
// not of students: one student with two parents and one with none give 2. The status of a row is
// not looked at, so the caller must pass only the rows that are to be reminded.
QCoro::Task<int> sendOverdueReminders(Handles h, QList<PaymentReportRow> rows)
{
    // Comes before the school check, so an empty list gives 0 even without a school.
    if (rows.isEmpty())
        co_return 0;
    const QString school = requireSchool(h, noSchool);
    cloud::WriteBatch batch;
    int count = 0;
    for (const PaymentReportRow &row : rows) {
        const cloud::DocumentSnapshot student = co_await h.store->getDocument(studentPath(row.studentId));
        // A student who is gone or has no list of parents is passed over and does not stop the
        // others.
        if (!student.exists())
            continue;
        const cloud::Value parents = student.value(field::linkedParentUids);
        if (!parents.isArray())
            continue;
        for (const cloud::Value &parent : *parents.arrayPtr()) {
            if (!parent.isString() || parent.toString().isEmpty())
                continue;
            batch.create(newNotificationOf(parent.toString()), reminderFields(row, school));
            ++count;
        }
    }
    // Nothing is written before this single commit, so a failed read of any student above means
    // that no reminder goes out. An empty batch is not sent.
    if (!batch.isEmpty())
        co_await h.store->commit(batch);
    core::log::line(QString(QLatin1String("%1 reminders sent successfully.")).arg(count));
    co_return count;
}

// Deletes the payment reminders about this student from the notifications of each linked parent,
// read or unread. A missing student or a missing list of parents means there is nothing to clear.
QCoro::Task<> clearPaymentReminders(Handles h, QString studentId)
{
    const cloud::DocumentSnapshot student = co_await h.store->getDocument(studentPath(studentId));
    if (!student.exists())
        co_return;
    const cloud::Value parents = student.value(field::linkedParentUids);
    if (!parents.isArray())
        co_return;
    for (const cloud::Value &parent : *parents.arrayPtr()) {
        if (!parent.isString() || parent.toString().isEmpty())
            continue;
        const QString parentUid = parent.toString();
        const cloud::Query query = remindersOf(parentUid, studentId);
        const cloud::QuerySnapshot reminders = co_await h.store->getQuery(query);
        if (reminders.isEmpty())
            continue;
        // Each parent gets a batch of their own. If a later one fails, the error ends the loop,
        // but the reminders already cleared for earlier parents stay cleared.
        cloud::WriteBatch batch;
        for (const cloud::DocumentSnapshot &reminder : reminders)
            batch.remove(reminder.path());
        co_await h.store->commit(batch);
        core::log::line(QString(QLatin1String("Cleared %1 reminders for student %2 for parent %3."))
                            .arg(reminders.size())
                            .arg(studentId, parentUid));
    }
}

// Stores the payment first and clears the reminders afterwards, so that reminders disappear only
// once the payment is in the store. The returned record carries the id of the new document.
QCoro::Task<PaymentTransaction> recordPayment(Handles h, QString currency, QDateTime installmentDueDate,
                                              QString notes, QDateTime paymentDate, QString studentId,
                                              double amount)
{
    // Checked before anything is written, as the school id becomes part of the transaction.
    const QString school = requireSchool(h, noSchool);
    PaymentTransaction transaction;
    transaction.amountPaid = amount;
    transaction.currency = currency;
    transaction.paymentDate = paymentDate;
    transaction.installmentDueDate = installmentDueDate;
    transaction.notes = notes.trimmed();
    // Read before the first wait, so the payment is credited to whoever was signed in when it was
    // recorded.
    const std::optional<cloud::AuthUser> user = h.auth->currentUser();
    transaction.recordedBy = user ? user->uid : QLatin1String("unknown_admin");
    transaction.schoolId = school;
    const cloud::DocumentPath added = co_await h.store->add(
        studentPath(studentId).collection(collection::transactions), transactionFields(transaction));
    transaction.id = added.id();
    // The payment is already stored, so a failure here is only logged. Passing it on would make
    // the payment look failed and invite a second entry. Any payment clears the student's
    // reminders, a partial one too.
    try {
        co_await clearPaymentReminders(h, studentId);
    } catch (...) {
        core::log::line(QLatin1String("Could not clear payment reminders after payment: ") +
                        describe(std::current_exception()));
    }
    co_return transaction;
}

} // namespace

// Store, sign-in and school context are kept as plain pointers, and each coroutine copies them, so
// they must outlive the service and the work still running. The clock is shared and kept alive by
// its handle.
PaymentService::PaymentService(cloud::DocumentStore &store, cloud::AuthBackend &auth,
                               core::SchoolContext &schoolContext, std::shared_ptr<cloud::Clock> clock)
    : m_handles{&store, &auth, &schoolContext, std::move(clock)}
{
}

cloud::ListenerRegistration
PaymentService::watchPlans(std::function<void(QList<PaymentPlan>)> onNext,
                           std::function<void(const cloud::CloudError &error)> onError) const
{
    // One way out for three cases: no school, an error from the listener and an unreadable plan.
    // The log line is written even when the caller gave no error callback.
    const auto fail = [onError](const cloud::CloudError &error) {
        core::log::line(QLatin1String("Error fetching payment plans stream: ") + error.message());
        if (onError)
            onError(error);
    };
    // The school is fixed when the watch begins; after a change of school the caller has to start
    // a new one.
    const std::optional<QString> school = schoolOf(m_handles);
    if (!school) {
        // Answered on a later turn, as every listener answers, and not once the registration is gone.
        return cloud::ForwardingDocumentStore::failLater(
            fail, cloud::CloudError(cloud::ErrorCode::FailedPrecondition, noSchoolForPlans));
    }
    // The callback holds this copy and not the service, so it can run after the service is gone.
    const Handles h = m_handles;
    return h.store->listenQuery(
        cloud::Query(plansOf(*school)).orderBy(field::createdAt, cloud::Direction::Descending),
        [h, onNext, fail](const cloud::QuerySnapshot &documents) {
            // PaymentPlan::fromSnapshot throws on a damaged plan. Caught here, the error goes to
            // the error callback, and onNext is not called for that snapshot.
            try {
                onNext(readPlans(documents, nowOf(h)));
            } catch (const cloud::CloudError &error) {
                fail(error);
            }
        },
        fail);
}

QCoro::Task<QList<PaymentPlan>> PaymentService::fetchAllPlans() const
{
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function.
    return payments::fetchAllPlans(m_handles);
}
QCoro::Task<> PaymentService::createPlan(PaymentPlan plan) const
{
    // The flag chooses between adding a new document and updating the one named by the plan's id.
    return writePlan(m_handles, std::move(plan), true);
}
QCoro::Task<> PaymentService::updatePlan(PaymentPlan plan) const
{
    return writePlan(m_handles, std::move(plan), false);
}
QCoro::Task<> PaymentService::deletePlan(QString planId) const
{
    return payments::deletePlan(m_handles, std::move(planId));
}
QCoro::Task<> PaymentService::savePrivatePlan(QString studentId, PaymentPlan plan) const
{
    return payments::savePrivatePlan(m_handles, std::move(studentId), std::move(plan));
}
QCoro::Task<std::optional<PaymentPlan>> PaymentService::getPlanForClass(QString classId) const
{
    return payments::getPlanForClass(m_handles, std::move(classId));
}
QCoro::Task<QList<PaymentTransaction>> PaymentService::fetchTransactions(QString studentId) const
{
    return payments::fetchTransactions(m_handles, std::move(studentId));
}
QCoro::Task<QList<PaymentStudent>> PaymentService::fetchStudentsOfClass(QString classId) const
{
    return payments::fetchStudentsOfClass(m_handles, std::move(classId));
}
QCoro::Task<QList<PaymentClass>> PaymentService::fetchClasses() const
{
    return payments::fetchClasses(m_handles);
}
QCoro::Task<StudentSearchPage>
PaymentService::searchStudents(QString query, std::optional<cloud::DocumentSnapshot> after) const
{
    return payments::searchStudents(m_handles, std::move(query), std::move(after));
}
// The student must carry both ids: its own leads to the private plan and the transactions, the
// class id to the plan used when there is no private one.
QCoro::Task<StudentPaymentDetails> PaymentService::getStudentPaymentDetails(PaymentStudent student) const
{
    return payments::getStudentPaymentDetails(m_handles, std::move(student));
}
QCoro::Task<QList<PaymentReportRow>> PaymentService::generateClassReport(QString classId,
                                                                         QString className) const
{
    return payments::generateClassReport(m_handles, std::move(classId), std::move(className));
}
QCoro::Task<int> PaymentService::sendOverdueReminders(QList<PaymentReportRow> rows) const
{
    return payments::sendOverdueReminders(m_handles, std::move(rows));
}
// Currency, notes and student id are all strings, and both dates share a type, so swapped
// arguments would still compile; keep to this order.
QCoro::Task<PaymentTransaction> PaymentService::recordPayment(QString currency, QDateTime installmentDueDate,
                                                              QString notes, QDateTime paymentDate,
                                                              QString studentId, double amount) const
{
    return payments::recordPayment(m_handles, std::move(currency), std::move(installmentDueDate),
                                   std::move(notes), std::move(paymentDate), std::move(studentId), amount);
}
QCoro::Task<> PaymentService::clearPaymentReminders(QString studentId) const
{
    return payments::clearPaymentReminders(m_handles, std::move(studentId));
}

} // namespace orvella::features::payments
