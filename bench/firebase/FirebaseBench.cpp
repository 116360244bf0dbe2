// The firebase backend on the official emulators: how late a live listener sees another client's
// write, beside the best a REST poll of the same query can do, and the class payment report's
// concurrent reads beside the same reads one after another, as a ratio, in one run.

#include "AppEnvironment.h"
#include "AuthEmulator.h"
#include "FirestoreEmulator.h"
#include "cloud/firebase/RestDocumentStore.h"
#include "common/LargeSchool.h"
#include "common/PaymentSeeding.h"
#include "core/device/InMemoryCredentialStore.h"
#include "core/device/InMemoryPreferenceStore.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolContext.h"
#include "features/AppContext.h"
#include "features/payments/PaymentService.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <memory>
#include <stdexcept>

using namespace orvella;
using bench::Figure;
using bench::milliseconds;
namespace field = model::field;
namespace collection = model::collection;

namespace {

// Used both to create the account and to sign in, so the two calls have to agree.
const QString adminEmail = QStringLiteral("bench-admin@school.test");
const QString adminPassword = QStringLiteral("bench-secret-1");

// The listener, the poll and the single read share this query, so their figures can be compared.
// Its result grows by two classes per sample: 30 samples add 60 documents.
cloud::Query classesOfSchool()
{
    return cloud::Query(cloud::CollectionPath::parse(collection::classes))
        .where(field::schoolId, cloud::FilterOp::Equal, bench::benchSchoolId);
}

// The school id puts the new class into the result of classesOfSchool; without it neither the
// listener nor the poll would see the write.
cloud::WriteBatch newClass(const QString &id)
{
    cloud::WriteBatch batch;
    batch.set(cloud::CollectionPath::parse(collection::classes).document(id),
              {{field::name, id}, {field::schoolId, bench::benchSchoolId}});
    return batch;
}

bool holds(const cloud::QuerySnapshot &snapshot, const QString &id)
{
    return std::any_of(snapshot.begin(), snapshot.end(),
                       [&](const cloud::DocumentSnapshot &document) { return document.id() == id; });
}

// Reads the query back to back until its answer holds the document.
QCoro::Task<> pollUntil(cloud::DocumentStore &store, cloud::Query query, QString id)
{
    // There is no pause between reads and no limit on their number, so the write must already be
    // under way when this is awaited. An exception from a read also ends it.
    for (;;) {
        const cloud::QuerySnapshot snapshot = co_await store.getQuery(query);
        if (holds(snapshot, id))
            co_return;
    }
}

// Turns an expired wait into an exception, so no sample is recorded for a write that was not seen.
void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (!test::waitUntil(done, std::chrono::milliseconds(timeoutMs)))
        throw std::runtime_error("timed out waiting for the listener");
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // value set by the user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption samplesOption(QStringLiteral("samples"), QStringLiteral("Writes to wait for."),
                                           QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption classOption(QStringLiteral("class-size"),
                                         QStringLiteral("Students in the reported class."),
                                         QStringLiteral("n"), QStringLiteral("40"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each report."),
                                        QStringLiteral("n"), QStringLiteral("5"));
    parser.addOptions({samplesOption, classOption, runsOption});
    parser.process(application);
    // toInt gives 0 for text that is not a number, which becomes one sample here, so the figures
    // are not empty.
    const int samples = std::max(1, parser.value(samplesOption).toInt());
    // The upper bound lets the whole class go out in one batch of students.
    const int classSize = std::clamp(parser.value(classOption).toInt(), 1, bench::batchLimit);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Checked before either emulator is started; the exit code 2 sets this case apart from a
    // finished run.
    if (const QString missing = test::AuthEmulator::missingRuntime(); !missing.isEmpty()) {
        err << "the Auth emulator cannot run here: " << missing << Qt::endl;
        return 2;
    }
    err << "starting the Firestore and Auth emulators" << Qt::endl;
    test::FirestoreEmulator firestore;
    firestore.start(std::chrono::seconds(120));
    test::AuthEmulator auth;
    auth.start();

    // The application's own backend, signed in as the school's administrator.
    QTemporaryDir folder;
    // The emulators and the folder are declared before the environment, so they are destroyed
    // after it and outlast the stores that use them.
    app::EnvironmentOptions options;
    options.settings.backend = core::BackendKind::Firebase;
    options.settings.dataFolder = folder.path();
    options.settings.firebase.apiKey = QStringLiteral("bench-api-key");
    // The writer below must name the same project, because the emulator keeps each project's
    // documents apart.
    options.settings.firebase.projectId = test::AuthEmulator::projectId();
    options.settings.firebase.storageBucket = QStringLiteral("demo-orvella.appspot.com");
    options.settings.firebase.appId = QStringLiteral("1:1:web:bench");
    options.settings.firebase.authEmulatorHost = auth.host();
    options.settings.firebase.firestoreEmulatorHost = QStringLiteral("127.0.0.1:%1").arg(firestore.port());
    options.processTasks = false;
    options.preferences = std::make_unique<core::InMemoryPreferenceStore>();
    options.secureStore = std::make_unique<core::InMemoryCredentialStore>();
    std::unique_ptr<app::AppEnvironment> environment = app::AppEnvironment::open(std::move(options));
    features::AppContext &context = environment->context();

    // Another client: the emulator's administrator, writing over REST.
    cloud::firebase::RestStoreOptions writerOptions;
    writerOptions.baseUrl = firestore.baseUrl();
    writerOptions.projectId = test::AuthEmulator::projectId();
    // The Firestore emulator accepts this token as an administrator that bypasses the security
    // rules, so the profile can be written before anyone has signed in.
    writerOptions.accessToken = [] { return QStringLiteral("owner"); };
    cloud::firebase::RestDocumentStore writer(writerOptions);

    // The order matters: the account yields the uid, the uid names the profile document, and the
    // profile must exist before the school id is loaded from the signed-in user.
    const QString uid = auth.createUser(adminEmail, adminPassword);
    QCoro::waitFor(writer.set(cloud::CollectionPath::parse(collection::users).document(uid),
                              {{field::role, model::role::admin},
                               {field::email, adminEmail},
                               {field::schoolPrefix, bench::benchSchoolId},
                               {field::schoolId, bench::benchSchoolId}}));
    QCoro::waitFor(context.auth->signIn(adminEmail, adminPassword));
    QCoro::waitFor(context.schoolContext->loadSchoolId());
    // Measuring starts once the context names the bench school; ten seconds without it end the
    // run.
    waitUntil([&] { return context.schoolContext->schoolId() == bench::benchSchoolId; }, 10000);

    // Live listener against a poll, on the same query.
    err << "measuring " << samples << " writes seen by a listener and by a poll" << Qt::endl;
    // A snapshot holds the whole result, so most ids arrive repeatedly and the set absorbs them.
    // The callbacks hold references to this set and to listenError, so both are declared before
    // the registration and outlive it.
    QSet<QString> seen;
    std::optional<cloud::CloudError> listenError;
    cloud::ListenerRegistration registration = context.store->listenQuery(
        classesOfSchool(),
        [&](const cloud::QuerySnapshot &snapshot) {
            for (const cloud::DocumentSnapshot &document : snapshot)
                seen.insert(document.id());
        },
        [&](const cloud::CloudError &error) { listenError = error; });
    QCoreApplication::processEvents();
    Figure listened{QStringLiteral("write to listener snapshot"), {}};
    Figure polled{QStringLiteral("write to REST poll answer (back to back)"), {}};
    Figure queryRead{QStringLiteral("one REST read of the query"), {}};
    for (int sample = 0; sample < samples; ++sample) {
        // Listener and poll use different ids. With a shared id the document would already be
        // there and the second wait would end at once.
        const QString listenedId = QStringLiteral("bench-live-%1").arg(sample);
        QElapsedTimer timer;
        timer.start();
        // The commit is started but not awaited, because the snapshot may arrive before the
        // writer's own answer. The time runs from the start of the write, so it includes the write
        // itself.
        QCoro::Task<> write = writer.commit(newClass(listenedId));
        // A listener error ends the wait too, rather than letting it run for 30 seconds, and is
        // thrown before a sample is added.
        waitUntil([&] { return seen.contains(listenedId) || listenError.has_value(); }, 30000);
        if (listenError)
            throw std::runtime_error(listenError->message().toStdString());
        listened.samples.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // Awaited after the time is taken: a failed write still surfaces, and the next sample
        // starts with no write pending.
        QCoro::waitFor(std::move(write));

        const QString polledId = QStringLiteral("bench-poll-%1").arg(sample);
        timer.start();
        QCoro::Task<> pollWrite = writer.commit(newClass(polledId));
        // Polling starts while the write is in flight and goes through the signed-in store, as the
        // listener does. If a read takes 10 ms and the write lands just after one was answered
        // from the old data, the document shows up only in the next read, about 10 ms later.
        QCoro::waitFor(pollUntil(*context.store, classesOfSchool(), polledId));
        polled.samples.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        QCoro::waitFor(std::move(pollWrite));

        // The cost of one read at the current size of the result, to judge how much of the poll's
        // time is the read itself.
        queryRead.samples.append(
            milliseconds([&] { (void)QCoro::waitFor(context.store->getQuery(classesOfSchool())); }));
    }
    // Ends the listener so that its traffic does not run beside the seeding and the reports.
    registration.reset();

    // The class payment report: concurrent reads (the service's) against one after another.
    err << "seeding a class of " << classSize << " with its payments" << Qt::endl;
    // As many students as the class size puts them all in class 0, the class that gets payments
    // and is reported.
    bench::seedStudents(writer, classSize, classSize);
    bench::seedPayments(writer, 0, classSize);
    features::payments::PaymentService service(*context.store, *context.auth, *context.schoolContext,
                                               context.clock);
    Figure report{QStringLiteral("class report (reads at the same time)"), {}};
    Figure sequential{QStringLiteral("the same reads one after another"), {}};
    int rows = 0;
    int reads = 0;
    // The two ways alternate within a run, so a slow spell of the machine tends to touch both.
    for (int run = 0; run < runs; ++run) {
        report.samples.append(milliseconds([&] {
            rows = int(
                QCoro::waitFor(service.generateClassReport(bench::benchClassId(0), QStringLiteral("Class 0")))
                    .size());
        }));
        sequential.samples.append(milliseconds([&] {
            reads = QCoro::waitFor(bench::sequentialReportReads(*context.store, bench::benchClassId(0)));
        }));
    }
    // A report that missed students would have done less work, and its time could not be compared
    // with the sequential reads.
    if (rows != classSize)
        throw std::runtime_error("the report did not list the whole class");

    // The negative width aligns the names to the left. With 30 samples p90 is index 26 of the
    // sorted list (0.9 * 29 + 0.5 = 26.6); with five runs it is index 4, the same as the worst.
    const auto row = [&](const Figure &figure) {
        out << QStringLiteral("%1  median %2 ms  p90 %3 ms  worst %4 ms")
                   .arg(figure.name, -44)
                   .arg(figure.median(), 8, 'f', 1)
                   .arg(figure.percentile(0.9), 8, 'f', 1)
                   .arg(figure.worst(), 8, 'f', 1)
            << Qt::endl;
    };
    // Results go to standard output and progress to standard error, so the table can be redirected
    // alone.
    out << "Firestore emulator, " << samples << " writes by another client" << Qt::endl;
    row(listened);
    row(polled);
    row(queryRead);
    out << "class of " << classSize << " (" << rows << " rows, " << reads << " reads), " << runs << " runs"
        << Qt::endl;
    row(report);
    row(sequential);
    // The ratio of medians: 600 ms against 150 ms prints x4.00. A median of zero would divide by
    // zero.
    if (report.median() > 0)
        out << "concurrent report: x" << QString::number(sequential.median() / report.median(), 'f', 2)
            << " faster than the sequential reads" << Qt::endl;
    return 0;
}
