// The class payment report on the local store: a class of 40 with every operation delayed by a
// network's round trip, the report beside the same reads made one after another, in round trips;
// and a class of 500 among 200,000 students without delay.

#include "AppEnvironment.h"
#include "cloud/AuthBackend.h"
#include "cloud/Clock.h"
#include "cloud/CloudServices.h"
#include "cloud/local/LocalDocumentStore.h"
#include "common/LargeSchool.h"
#include "common/PaymentSeeding.h"
#include "core/device/InMemoryCredentialStore.h"
#include "core/device/InMemoryPreferenceStore.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolContext.h"
#include "features/AppContext.h"
#include "features/payments/PaymentService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <memory>
#include <stdexcept>

using namespace orvella;
using bench::Figure;
using bench::milliseconds;
using features::payments::PaymentService;
namespace field = model::field;
namespace collection = model::collection;

namespace {

// A kept data folder holds this account, and later runs sign in without creating it. Changing
// either constant makes folders seeded earlier fail at the sign-in.
const QString adminEmail = QStringLiteral("bench-admin@school.test");
const QString adminPassword = QStringLiteral("bench-secret-1");

// The school's administrator, signed in, with the school id loaded; made on first use of a folder.
void signInAdmin(app::AppEnvironment &environment, bool create)
{
    features::AppContext &context = environment.context();
    if (create) {
        // The uid returned here names the profile document written next, and that profile carries
        // the school id loaded below, so the account comes first.
        const QString uid = QCoro::waitFor(
            environment.services().accountAdministration->createUser(adminEmail, adminPassword));
        QCoro::waitFor(context.store->set(cloud::CollectionPath::parse(collection::users).document(uid),
                                          {{field::role, model::role::admin},
                                           {field::email, adminEmail},
                                           {field::schoolPrefix, bench::benchSchoolId},
                                           {field::schoolId, bench::benchSchoolId}}));
    }
    QCoro::waitFor(context.auth->signIn(adminEmail, adminPassword));
    QCoro::waitFor(context.schoolContext->loadSchoolId());
    // The context may already be loading on its own after the sign-in: wait for it.
    QElapsedTimer waited;
    waited.start();
    // Each pass handles events for at most 50 ms and then looks again, so the loop ends soon after
    // the id arrives, or after ten seconds.
    while (context.schoolContext->schoolId() != bench::benchSchoolId && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The loop also ends when time runs out, so the id is checked once more.
    if (context.schoolContext->schoolId() != bench::benchSchoolId)
        throw std::runtime_error("the administrator's school did not load");
}

// An open application with its payment service. Members are destroyed in reverse order: the
// service goes before the application whose store it was given, and the temporary folder goes
// last, after the store inside it has closed.
struct Environment {
    QTemporaryDir temporary;
    std::unique_ptr<app::AppEnvironment> app;
    std::unique_ptr<PaymentService> service;
};

// An empty folder name places the data in the environment's own temporary folder, which disappears
// with it. A given folder stays for the next run.
std::unique_ptr<Environment> openEnvironment(const QString &folder)
{
    // Made before the options, because the temporary path comes from it.
    auto environment = std::make_unique<Environment>();
    app::EnvironmentOptions options;
    options.settings.dataFolder = folder.isEmpty() ? environment->temporary.path() : folder;
    options.settings.defaultTemporaryPassword = QStringLiteral("Temp-Pass-1");
    options.cheapPasswordHashes = true;
    options.processTasks = false;
    options.preferences = std::make_unique<core::InMemoryPreferenceStore>();
    options.secureStore = std::make_unique<core::InMemoryCredentialStore>();
    environment->app = app::AppEnvironment::open(std::move(options));
    features::AppContext &context = environment->app->context();
    // Built last, since its arguments belong to the context of the opened application.
    environment->service = std::make_unique<PaymentService>(*context.store, *context.auth,
                                                            *context.schoolContext, context.clock);
    return environment;
}

// Counts the school's students whatever their class or status. main compares the number with the
// requested one to tell an empty folder from a seeded one.
qint64 studentsIn(cloud::DocumentStore &store)
{
    return QCoro::waitFor(
        store.count(cloud::Query(cloud::CollectionPath::parse(collection::students))
                        .where(field::schoolId, cloud::FilterOp::Equal, bench::benchSchoolId)));
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to precede QApplication, which loads the platform plugin; a value from the user wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption delayOption(QStringLiteral("delay"),
                                         QStringLiteral("Milliseconds per store operation."),
                                         QStringLiteral("ms"), QStringLiteral("50"));
    const QCommandLineOption smallOption(QStringLiteral("small-class"),
                                         QStringLiteral("Students of the delayed class."),
                                         QStringLiteral("n"), QStringLiteral("40"));
    const QCommandLineOption studentsOption(QStringLiteral("students"),
                                            QStringLiteral("Students in the large store."),
                                            QStringLiteral("n"), QStringLiteral("200000"));
    const QCommandLineOption classOption(QStringLiteral("class-size"),
                                         QStringLiteral("Students per class in the large store."),
                                         QStringLiteral("n"), QStringLiteral("500"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each operation."),
                                        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("Keep the large store in this folder for the next run."),
        QStringLiteral("dir"));
    parser.addOptions({delayOption, smallOption, studentsOption, classOption, runsOption, dataOption});
    parser.process(application);
    // Text that is not a number gives 0, which means no delay.
    const auto delay = std::chrono::milliseconds(parser.value(delayOption).toInt());
    // Capped at one batch of students: 600 becomes 500.
    const int smallClass = std::min(parser.value(smallOption).toInt(), bench::batchLimit);
    const int students = parser.value(studentsOption).toInt();
    const int classSize = std::min(parser.value(classOption).toInt(), bench::batchLimit);
    // At least one run, so each figure has a sample.
    const int runs = std::max(1, parser.value(runsOption).toInt());
    QTextStream out(stdout);

    // A class of 40 behind a delay per operation.
    std::unique_ptr<Environment> delayed = openEnvironment({});
    {
        cloud::DocumentStore &store = *delayed->app->context().store;
        signInAdmin(*delayed->app, true);
        // Seeding comes before the delay is set; otherwise the account, the plan and each batch
        // would wait as well.
        bench::seedStudents(store, smallClass, smallClass);
        bench::seedPayments(store, 0, smallClass);
        // The delay is a feature of the local store and not of the DocumentStore interface, hence
        // the cast. Another kind of store gives null and stops the run.
        auto *local = dynamic_cast<cloud::local::LocalDocumentStore *>(&store);
        if (!local)
            throw std::runtime_error("the bench needs the local store");
        local->setArtificialDelay(delay);
    }
    cloud::DocumentStore &delayedStore = *delayed->app->context().store;
    // The unit for the delayed figures. Dividing by a measured read, not by the configured delay,
    // also takes in the store's own time per operation.
    Figure roundTrip{QStringLiteral("one document read (a round trip)"), {}};
    Figure report{QStringLiteral("report of %1 (reads at the same time)").arg(smallClass), {}};
    Figure sequential{QStringLiteral("the same reads one after another"), {}};
    int rows = 0;
    int reads = 0;
    // Single read, report and sequential reads take turns, so a change in the machine's load tends
    // to reach all three.
    for (int run = 0; run < runs; ++run) {
        roundTrip.samples.append(milliseconds([&] {
            (void)QCoro::waitFor(delayedStore.getDocument(bench::benchStudentPath(bench::benchStudentId(0))));
        }));
        // The service was built on the same store that delayedStore names, so the report's reads
        // are delayed too.
        report.samples.append(milliseconds([&] {
            rows = int(QCoro::waitFor(delayed->service->generateClassReport(bench::benchClassId(0),
                                                                            QStringLiteral("Class 0")))
                           .size());
        }));
        sequential.samples.append(milliseconds([&] {
            // One class query and three reads for each of 40 students make 121 reads, each waiting
            // out the delay, so the sequential figure should come near 121 round trips.
            reads = QCoro::waitFor(bench::sequentialReportReads(delayedStore, bench::benchClassId(0)));
        }));
    }

    // A class of 500 among 200,000 students, no delay.
    const QString folder = parser.value(dataOption);
    // A separate environment with its own store; the delay was set on the first store only.
    std::unique_ptr<Environment> large = openEnvironment(folder);
    cloud::DocumentStore &largeStore = *large->app->context().store;
    const qint64 present = studentsIn(largeStore);
    // An equal count means the folder is already seeded and is used as it is, and zero means it is
    // new. Anything else stops the run: a folder of 200000 opened with --students 1000 is refused,
    // not topped up. Only the number of students is compared, so reuse a folder with the
    // --class-size it was seeded with.
    if (present != students) {
        if (present != 0)
            throw std::runtime_error("the data folder holds another seeding; use an empty one");
        out << "seeding " << students << " students in classes of " << classSize << " ..." << Qt::endl;
        const double seeding = milliseconds([&] {
            // The account is created together with the students, so a folder that already has
            // students has the account as well.
            signInAdmin(*large->app, true);
            bench::seedStudents(largeStore, students, classSize);
            // Payments are written for class 0 alone, the only class the reports below read.
            bench::seedPayments(largeStore, 0, classSize);
        });
        out << "seeded in " << QString::number(seeding / 1000, 'f', 1) << " s" << Qt::endl;
    } else {
        // The account and its profile are in the folder from the seeding run, so only the sign-in
        // is needed.
        signInAdmin(*large->app, false);
    }
    Figure largeReport{QStringLiteral("report of %1 among %2 students").arg(classSize).arg(students), {}};
    Figure largeSequential{QStringLiteral("the same reads one after another"), {}};
    int largeRows = 0;
    for (int run = 0; run < runs; ++run) {
        largeReport.samples.append(milliseconds([&] {
            largeRows = int(QCoro::waitFor(large->service->generateClassReport(bench::benchClassId(0),
                                                                               QStringLiteral("Class 0")))
                                .size());
        }));
        // The number of reads is not kept here; for 500 students without overrides it would be 1 +
        // 500 * 3 = 1501.
        largeSequential.samples.append(milliseconds(
            [&] { (void)QCoro::waitFor(bench::sequentialReportReads(largeStore, bench::benchClassId(0))); }));
    }

    // With a unit, the median is also shown as a multiple of it: 250 ms over a 50 ms read prints
    // 5.0 round trips. Null leaves that part out, as for the unit itself and for the store without
    // delay.
    const auto row = [&](const Figure &figure, const Figure *unit) {
        out << QStringLiteral("%1  median %2 ms  worst %3 ms")
                   .arg(figure.name, -48)
                   .arg(figure.median(), 9, 'f', 1)
                   .arg(figure.worst(), 9, 'f', 1);
        if (unit && unit->median() > 0)
            out << QStringLiteral("  = %1 round trips").arg(figure.median() / unit->median(), 0, 'f', 1);
        out << Qt::endl;
    };
    out << "delay " << delay.count() << " ms per operation; class of " << smallClass << " (" << rows
        << " rows, " << reads << " reads); " << runs << " runs" << Qt::endl;
    row(roundTrip, nullptr);
    row(report, &roundTrip);
    row(sequential, &roundTrip);
    // largeRows comes from the last run and lets the reader confirm that the report covered the
    // whole class.
    out << "no delay; " << students << " students; class of " << classSize << " (" << largeRows << " rows)"
        << Qt::endl;
    row(largeReport, nullptr);
    row(largeSequential, nullptr);
    // The report's median is the divisor and must not be zero. A zero sequential median would only
    // print x0.0, so the line is left out then too.
    if (sequential.median() > 0 && report.median() > 0)
        out << "delayed report: x" << QString::number(sequential.median() / report.median(), 'f', 1)
            << " faster than the sequential reads" << Qt::endl;
    return 0;
}
