// The application's own requests against the security rules: its services and the settings page's
// field builders, unchanged, on the firebase backend's document store, signed in as the account
// that sends them, on the emulator started with firestore.rules. A refusal of what the
// application sends fails here, as does any request the rules should refuse and let through.

#include "RulesPlatform.h"
#include "cloud/AuthBackend.h"
#include "cloud/Clock.h"
#include "cloud/CloudError.h"
#include "cloud/firebase/RestDocumentStore.h"
#include "core/state/SchoolContext.h"
#include "features/admin/settings/SchoolSettings.h"
#include "features/payments/PaymentService.h"
#include "support/Await.h"
#include "support/FirestoreEmulator.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orvella::test::rules {
namespace {

using features::payments::PaymentPlan;
using features::payments::PaymentReportRow;
using features::payments::PaymentService;
using features::payments::PaymentStudent;

// The signed-in account, as far as the services ask.
class SignedIn final : public cloud::AuthBackend {
public:
    // The address is left empty; the account is known here by its uid alone.
    explicit SignedIn(QString uid) : m_user{std::move(uid), QString()} {}
    // Signing in answers with the fixed account whatever is passed, because the real identity the
    // rules see is the token given to the store.
    QCoro::Task<cloud::AuthUser> signIn(QString, QString) override { co_return m_user; }
    QCoro::Task<> signOut() override { co_return; }
    QCoro::Task<cloud::AuthUser> createAccount(QString, QString) override { co_return m_user; }
    QCoro::Task<> sendPasswordResetEmail(QString) override { co_return; }
    std::optional<cloud::AuthUser> currentUser() const override { return m_user; }

private:
    cloud::AuthUser m_user;
};

// Makes a store whose requests carry the given token, which decides whom the rules see. It needs a
// running emulator, which SetUp() makes sure of before a session is built.
std::unique_ptr<cloud::firebase::RestDocumentStore> storeAs(const QByteArray &bearer)
{
    cloud::firebase::RestStoreOptions options;
    options.baseUrl = emulator()->baseUrl();
    options.projectId = ProjectId;
    // The token is captured by value, because the store calls this long after the argument is
    // gone.
    options.accessToken = [bearer] { return QString::fromLatin1(bearer); };
    // Listening uses its own connection, so the emulator's port is given a second time, without
    // TLS.
    options.listenEndpoint = QStringLiteral("127.0.0.1:%1").arg(emulator()->port());
    options.listenTls = false;
    options.requestTimeout = std::chrono::seconds(30);
    return std::make_unique<cloud::firebase::RestDocumentStore>(std::move(options));
}

// What the panel holds for a signed-in administrator: the store with their token, the school of
// their profile (read as the panel reads it), and a payment service; and the rules-free store that
// checks what a request left behind.
struct Session {
    explicit Session(const QString &uid)
        : store(storeAs(idToken(uid))), owner(storeAs(QByteArrayLiteral("owner"))), auth(uid),
          school(*store, auth), payments(*store, auth, school, cloud::Clock::system())
    {
        // Awaited in the constructor, so that schoolId() and the payment service have the school
        // before a row's request runs.
        await(school.loadSchoolId());
    }

    // Empty when the profile gave no school; the test checks for that before it sends anything.
    QString schoolId() const { return school.schoolId().value_or(QString()); }
    bool exists(const QString &path) const
    {
        // Asks through the owner's store, so that the rules cannot turn the check itself into a
        // refusal.
        return await(owner->getDocument(cloud::DocumentPath::parse(path))).exists();
    }

    // The order of these members matters: they are built from top to bottom, and school and
    // payments take references to the store, the account and each other. Moving one up would hand
    // out a reference to something not yet built.
    std::unique_ptr<cloud::firebase::RestDocumentStore> store;
    std::unique_ptr<cloud::firebase::RestDocumentStore> owner;
    SignedIn auth;
    core::SchoolContext school;
    PaymentService payments;
};

// A plan as the plan editor builds it for the session's school.
PaymentPlan editedPlan(const Session &session, const QString &currency = QStringLiteral("USD"))
{
    // The installments add up to the total, 600 + 400 = 1000. Rows that create a plan with another
    // currency change nothing else, so a refusal there comes from the currency.
    PaymentPlan plan;
    plan.planName = QStringLiteral("Term fees");
    plan.schoolId = session.schoolId();
    plan.totalAmount = 1000;
    plan.currency = currency;
    plan.installments = {{600, QDateTime(QDate(2026, 10, 1), QTime(0, 0))},
                         {400, QDateTime(QDate(2027, 1, 1), QTime(0, 0))}};
    plan.appliedToClassIds = {QStringLiteral("clsA")};
    plan.createdAt = QDateTime::currentDateTime();
    return plan;
}

PaymentReportRow overdue(const QString &studentId)
{
    // Does not check that the student exists; one row passes the id of a deleted student to see it
    // skipped.
    return {studentId,
            studentId,
            QStringLiteral("1A"),
            QStringLiteral("USD"),
            1000,
            0,
            features::payments::PaymentStatus::overdue};
}

// The chat controls' save and the about section's save, as the settings page sends them.
void mergeSettings(Session &session, const QString &schoolId, cloud::ValueMap fields)
{
    // The final flag merges, which creates a missing settings document and keeps the fields the
    // other section has saved. The school is a separate argument, so that a row can aim at a
    // school other than the session's.
    await(session.store->set(cloud::DocumentPath::parse(QStringLiteral("school_settings/") + schoolId),
                             std::move(fields), true));
}

// ---- The table ----------------------------------------------------------------------------------

struct AppRow {
    const char *name;
    // The uid to sign in as; it fixes both the token and the school of the session.
    const char *who;
    // Handed to reseed() before the row runs, so it must be true for a request that changes data.
    bool writes;
    // The application's request; a CloudError it throws is the answer. Checks what it found.
    std::function<void(Session &)> request;
    // Decides what is expected of the request: no error at all, or exactly a permission refusal.
    bool allowed;
};

void PrintTo(const AppRow &row, std::ostream *os)
{
    *os << row.name;
}

// Named values, so that the two flags in a row can be read without looking up their order.
constexpr bool Reads = false;
constexpr bool Writes = true;
constexpr bool Allowed = true;
constexpr bool Refused = false;

// Each row stands alone and relies on the seeded data, from which the expected ids and counts
// come. An ASSERT inside a request leaves that lambda only, but the failure is still recorded
// against the test.
std::vector<AppRow> paymentRows()
{
    return {
        {"PlansTabWatchesThePlans", "adminA", Reads,
         [](Session &s) {
             // Optional, so that an empty list that was delivered can be told from no delivery
             // yet.
             std::optional<QList<PaymentPlan>> plans;
             QString error;
             // Must stay alive during the wait below, since it keeps the listener registered.
             const cloud::ListenerRegistration registration =
                 s.payments.watchPlans([&](const QList<PaymentPlan> &heard) { plans = heard; },
                                       [&](const QString &e) { error = e; });
             // Runs the event loop until plans or an error arrive, for at most 20 seconds.
             ASSERT_TRUE(QTest::qWaitFor([&] { return plans || !error.isEmpty(); }, 20'000));
             // A listener reports its error through a callback, so it is thrown here to reach the
             // test body as any other failure would. Its code "listen" is not "none", which fails
             // this allowed row.
             if (!error.isEmpty())
                 throw cloud::CloudError(QStringLiteral("listen"), error);
             ASSERT_EQ(plans->size(), 1);
             EXPECT_EQ(plans->first().id, QStringLiteral("planA"));
         },
         Allowed},
        {"PlanEditorFetchesAllPlans", "adminA", Reads,
         [](Session &s) { EXPECT_EQ(await(s.payments.fetchAllPlans()).size(), 1); }, Allowed},
        {"TeacherFetchesAllPlans", "teacherA", Reads,
         [](Session &s) { (void)await(s.payments.fetchAllPlans()); }, Refused},
        {"ReportFindsTheClassPlan", "adminA", Reads,
         [](Session &s) {
             const std::optional<PaymentPlan> plan =
                 await(s.payments.getPlanForClass(QStringLiteral("clsA")));
             ASSERT_TRUE(plan);
             EXPECT_EQ(plan->id, QStringLiteral("planA"));
         },
         Allowed},
        {"StudentWithoutPrivatePlanGetsTheClassPlan", "adminA", Reads,
         [](Session &s) {
             // This student has no plan of their own, so the class's plan comes back with
             // isOverride false. What was paid is kept under the due date written as text, here
             // 300 for 2026-01-01.
             const auto details = await(s.payments.getStudentPaymentDetails(
                 {QStringLiteral("stuA1"), QStringLiteral("stuA1"), QStringLiteral("clsA")}));
             ASSERT_TRUE(details.plan);
             EXPECT_FALSE(details.isOverride);
             EXPECT_EQ(details.paidByDueDate.value(QStringLiteral("2026-01-01")), 300.0);
         },
         Allowed},
        // What another school left under a re-used student id never shows as this student's.
        {"AdoptedStudentsDetails", "adminA", Reads,
         [](Session &s) {
             (void)await(s.payments.getStudentPaymentDetails(
                 {QStringLiteral("adopted"), QStringLiteral("adopted"), QStringLiteral("clsAdopted")}));
         },
         Refused},
        {"AdoptedStudentsTransactions", "adminA", Reads,
         [](Session &s) {
             // Unlike the details above, which are refused, this request is expected to answer
             // with an empty list.
             EXPECT_TRUE(await(s.payments.fetchTransactions(QStringLiteral("adopted"))).isEmpty());
         },
         Allowed},
        {"ClassReport", "adminA", Reads,
         [](Session &s) {
             const auto rows =
                 await(s.payments.generateClassReport(QStringLiteral("clsA"), QStringLiteral("1A")));
             // One row for each student of the class, the same three that the lists below find.
             EXPECT_EQ(rows.size(), 3);
         },
         Allowed},
        // These answer an empty list on any failure: finding the seeded data is the proof.
        {"StudentPaymentsLists", "adminA", Reads,
         [](Session &s) {
             EXPECT_FALSE(await(s.payments.fetchClasses()).isEmpty());
             EXPECT_EQ(await(s.payments.fetchStudentsOfClass(QStringLiteral("clsA"))).size(), 3);
             EXPECT_EQ(await(s.payments.searchStudents(QStringLiteral("stu"), std::nullopt)).students.size(),
                       3);
             EXPECT_EQ(await(s.payments.fetchTransactions(QStringLiteral("stuA1"))).size(), 1);
         },
         Allowed},
        {"RecordingAPaymentClearsTheSchoolsReminders", "adminA", Writes,
         [](Session &s) {
             // The seeded payment of this student is for the same due date, so this adds a second
             // transaction and the list grows from 1 to 2.
             const QDateTime due(QDate(2026, 1, 1), QTime(0, 0));
             (void)await(s.payments.recordPayment(QStringLiteral("USD"), due, QStringLiteral(" cash "),
                                                  QDateTime::currentDateTime(), QStringLiteral("stuA1"),
                                                  250));
             EXPECT_EQ(await(s.payments.fetchTransactions(QStringLiteral("stuA1"))).size(), 2);
             // Clearing failures are only logged: the reminder's absence is the proof.
             EXPECT_FALSE(s.exists(QStringLiteral("users/parentA/notifications/nA")));
             // Clearing must be selective: a notification that is not one of these reminders
             // stays.
             EXPECT_TRUE(s.exists(QStringLiteral("users/parentA/notifications/nOther")));
         },
         Allowed},
        {"ClearingReminders", "adminA", Writes,
         [](Session &s) {
             // Called directly, a failure to clear is thrown and not just logged, so the next row
             // can see another school's administrator refused.
             await(s.payments.clearPaymentReminders(QStringLiteral("stuA1")));
             EXPECT_FALSE(s.exists(QStringLiteral("users/parentA/notifications/nA")));
         },
         Allowed},
        {"ClearingAnotherSchoolsReminders", "adminB", Writes,
         [](Session &s) { await(s.payments.clearPaymentReminders(QStringLiteral("stuA1"))); }, Refused},
        {"RemindersSkipADeletedStudent", "adminA", Writes,
         [](Session &s) {
             // Two reminders are asked for and one is sent. The missing student must be left out
             // without failing the other.
             EXPECT_EQ(await(s.payments.sendOverdueReminders(
                           {overdue(QStringLiteral("stuA1")), overdue(QStringLiteral("deleted"))})),
                       1);
         },
         Allowed},
        {"RemindersForAnotherSchoolsStudent", "adminB", Writes,
         [](Session &s) { (void)await(s.payments.sendOverdueReminders({overdue(QStringLiteral("stuA1"))})); },
         Refused},
        {"NegativePayment", "adminA", Writes,
         [](Session &s) {
             (void)await(s.payments.recordPayment(QStringLiteral("USD"), QDateTime::currentDateTime(), {},
                                                  QDateTime::currentDateTime(), QStringLiteral("stuA1"), -5));
         },
         Refused},
        {"CreatingAPlan", "adminA", Writes, [](Session &s) { await(s.payments.createPlan(editedPlan(s))); },
         Allowed},
        {"CreatingAPlanInAnUnknownCurrency", "adminA", Writes,
         [](Session &s) { await(s.payments.createPlan(editedPlan(s, QStringLiteral("EUR")))); }, Refused},
        {"EditingAPlan", "adminA", Writes,
         [](Session &s) {
             // Starts from the stored plan, so the update carries its real id and fields and
             // differs only in the name.
             std::optional<PaymentPlan> plan = await(s.payments.getPlanForClass(QStringLiteral("clsA")));
             ASSERT_TRUE(plan);
             plan->planName = QStringLiteral("Renamed");
             await(s.payments.updatePlan(*plan));
         },
         Allowed},
        {"DeletingAPlan", "adminA", Writes,
         [](Session &s) { await(s.payments.deletePlan(QStringLiteral("planA"))); }, Allowed},
        {"SavingAPrivatePlan", "adminA", Writes,
         [](Session &s) {
             PaymentPlan plan = editedPlan(s);
             // A private plan belongs to the one student named in the call, so it must not list
             // classes.
             plan.appliedToClassIds.clear();
             await(s.payments.savePrivatePlan(QStringLiteral("stuA2"), plan));
         },
         Allowed},
    };
}

std::vector<AppRow> settingsRows()
{
    // The rows are used after this function has returned, so the lambdas capture these times by
    // copy. The span from 22:00 to 07:00 runs past midnight.
    const QTime disable(22, 0), enable(7, 0);
    return {
        // A school created on the platform has no settings document until its first save.
        {"ChatControlsOfANewSchool", "adminE", Writes,
         [=](Session &s) {
             // The school comes from the session, so the path and the field inside the document
             // name the administrator's own school.
             mergeSettings(s, s.schoolId(),
                           features::admin::settings::chatFields(s.schoolId(), true, disable, enable,
                                                                 cloud::Clock::system()->now()));
         },
         Allowed},
        {"AboutTextOfANewSchool", "adminE", Writes,
         [](Session &s) {
             mergeSettings(s, s.schoolId(),
                           features::admin::settings::aboutFields(s.schoolId(), QStringLiteral("Welcome"), {},
                                                                  cloud::Clock::system()->now()));
         },
         Allowed},
        {"ChatControlsOfAnotherSchool", "adminE", Writes,
         [=](Session &s) {
             // Same fields as the allowed row, but with AAA in both the path and the data, so the
             // only thing left to refuse is the foreign school.
             mergeSettings(s, QStringLiteral("AAA"),
                           features::admin::settings::chatFields(QStringLiteral("AAA"), true, disable, enable,
                                                                 cloud::Clock::system()->now()));
         },
         Refused},
        // The linked parents' dialog leaves out a parent whose account is gone.
        {"ParentsDialogReadsAGoneParent", "adminA", Reads,
         [](Session &s) {
             // Reading a document that does not exist has to be allowed and answer "not there"; a
             // refusal would be thrown instead.
             EXPECT_FALSE(
                 await(s.store->getDocument(cloud::DocumentPath::parse(QStringLiteral("users/gone"))))
                     .exists());
         },
         Allowed},
    };
}

// Runs one row per test: SetUp() prepares the data, then the body opens a session for the row's
// account and compares the outcome with the row's allowed flag.
class ApplicationRequestsTest : public ::testing::TestWithParam<AppRow> {
protected:
    void SetUp() override
    {
        // Asked before the emulator, so that a failure to start is reported as one and not passed
        // over as a skip.
        if (!failure().empty())
            FAIL() << failure();
        if (!emulator())
            GTEST_SKIP() << "The Firestore emulator is not installed: the application's requests skipped.";
        // Comes before the session is built, because the session reads its profile from the seeded
        // data.
        reseed(GetParam().writes);
    }
};

TEST_P(ApplicationRequestsTest, AllowedOrRefusedAsTheyShouldBe)
{
    const AppRow &row = GetParam();
    Session session(QString::fromUtf8(row.who));
    // Without a school a request could be refused for that reason alone, and a row expecting a
    // refusal would pass by mistake.
    ASSERT_FALSE(session.schoolId().isEmpty()) << "the profile's school was not read";
    // Stays "none" when the request throws nothing, which is what an allowed row expects.
    QString code = QStringLiteral("none");
    QString message;
    try {
        row.request(session);
    } catch (const cloud::CloudError &error) {
        // Only a CloudError counts as an answer from the store; any other exception goes on to
        // gtest and fails the test.
        code = error.code();
        message = error.message();
    }
    // A refused row has to fail with exactly PermissionDenied. Another error, such as a missing
    // document, does not pass for a refusal.
    if (row.allowed)
        EXPECT_EQ(code, QStringLiteral("none")) << message.toStdString();
    else
        EXPECT_EQ(code, cloud::ErrorCode::PermissionDenied) << message.toStdString();
}

std::string rowName(const ::testing::TestParamInfo<AppRow> &info)
{
    // Becomes part of the test's name, so gtest needs each row's name to be unique in its table
    // and made of letters and digits.
    return info.param.name;
}

// The tables are built before a session exists, which is why each row holds a function that is
// given the session later.
INSTANTIATE_TEST_SUITE_P(Payments, ApplicationRequestsTest, ::testing::ValuesIn(paymentRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Settings, ApplicationRequestsTest, ::testing::ValuesIn(settingsRows()), rowName);

} // namespace
} // namespace orvella::test::rules
