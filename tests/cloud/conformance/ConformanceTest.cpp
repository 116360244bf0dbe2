/*
 * Prepares the store that each conformance case runs against and supplies the helpers the cases
 * share. The suite is instantiated once per backend; SetUp builds either a local store in a
 * temporary directory or a REST store pointed at the Firestore emulator, and the cases then see
 * only the DocumentStore interface. The helpers wrap the asynchronous calls so that a case reads
 * as plain sequential steps. Whether m_clock is set tells the time helpers which backend is in
 * use.
 */
#include "ConformanceTest.h"

#include "cloud/IndexDefinitions.h"
#include "cloud/firebase/RestDocumentStore.h"
#include "cloud/local/LocalDocumentStore.h"
#include "support/FirestoreEmulator.h"

#include <iostream>

namespace orvella::cloud::conformance {

namespace {

// The same id is wiped and then given to the store; if the two differed, documents from an earlier
// case would stay visible.
const QString ProjectId = QStringLiteral("demo-orvella-conformance");

// The composite indexes the cases' queries need; the local store, like production Firestore,
// refuses a query whose index it was not given.
constexpr auto IndexJson = R"json({
  "indexes": [
    {"collectionGroup": "students", "queryScope": "COLLECTION", "fields": [
      {"fieldPath": "schoolId", "order": "ASCENDING"}, {"fieldPath": "status", "order": "ASCENDING"},
      {"fieldPath": "nameLower", "order": "ASCENDING"}]},
    {"collectionGroup": "grades", "queryScope": "COLLECTION", "fields": [
      {"fieldPath": "cls", "order": "ASCENDING"}, {"fieldPath": "grade", "order": "ASCENDING"}]},
    {"collectionGroup": "grades", "queryScope": "COLLECTION", "fields": [
      {"fieldPath": "cls", "order": "ASCENDING"}, {"fieldPath": "grade", "order": "DESCENDING"}]},
    {"collectionGroup": "grades", "queryScope": "COLLECTION", "fields": [
      {"fieldPath": "grade", "order": "ASCENDING"}, {"fieldPath": "name", "order": "DESCENDING"}]},
    {"collectionGroup": "items", "queryScope": "COLLECTION", "fields": [
      {"fieldPath": "tags", "arrayConfig": "CONTAINS"}, {"fieldPath": "v", "order": "ASCENDING"}]},
    {"collectionGroup": "counts", "queryScope": "COLLECTION", "fields": [
      {"fieldPath": "status", "order": "ASCENDING"}, {"fieldPath": "kind", "order": "ASCENDING"}]},
    {"collectionGroup": "counts", "queryScope": "COLLECTION", "fields": [
      {"fieldPath": "status", "order": "ASCENDING"}, {"fieldPath": "score", "order": "ASCENDING"}]}
  ]
})json";

// GoogleTest appends this to the test name, so it may hold only letters, digits and underscores.
std::string backendName(const ::testing::TestParamInfo<BackendKind> &info)
{
    return info.param == BackendKind::Local ? "Local" : "Emulator";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, DocumentStoreConformance,
                         ::testing::Values(BackendKind::Local, BackendKind::Emulator), backendName);

void DocumentStoreConformance::SetUp()
{
    if (GetParam() == BackendKind::Local) {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        // The fixture and the store share this clock, so serverNow() reads the very time the store
        // works with. It stays null for the emulator.
        m_clock = std::make_shared<ManualClock>();
        m_store =
            local::LocalDocumentStore::open({m_dir->path(), parseIndexDefinitions(QByteArray(IndexJson)),
                                             m_clock, std::chrono::milliseconds(0)});
        return;
    }
    // Two outcomes are kept apart: an exception from shared() fails the case, while a null result
    // means the emulator is not installed and skips it.
    test::FirestoreEmulator *emulator = nullptr;
    try {
        emulator = test::FirestoreEmulator::shared();
    } catch (const std::exception &error) {
        FAIL() << error.what();
    }
    if (!emulator)
        GTEST_SKIP() << "The Firestore emulator is not installed ("
                     << test::FirestoreEmulator::defaultExecutable().toStdString()
                     << "): Emulator cases skipped.";
    // std::exchange returns the old value, so the startup line is printed once per process and not
    // for each case.
    static bool reported = false;
    if (!std::exchange(reported, true))
        std::cout << "[ emulator ] answering on " << emulator->baseUrl().toStdString() << " after "
                  << emulator->startupTime().count() << " ms" << std::endl;
    // The emulator is shared between cases, so leftovers must go before the new store is made. The
    // ASSERT ends SetUp if wiping throws.
    ASSERT_NO_THROW(emulator->wipe(ProjectId));
    firebase::RestStoreOptions options;
    options.baseUrl = emulator->baseUrl();
    options.projectId = ProjectId;
    // The emulator treats the token "owner" as an administrator, so security rules do not affect
    // the results.
    options.accessToken = [] { return QStringLiteral("owner"); };
    options.listenEndpoint = QStringLiteral("127.0.0.1:%1").arg(emulator->port());
    options.listenTls = false;
    m_store = std::make_unique<firebase::RestDocumentStore>(std::move(options));
}

void DocumentStoreConformance::TearDown()
{
    // The store goes while its temporary directory still exists. After a skipped or failed setup
    // the pointer is null and this does nothing.
    m_store.reset();
}

Timestamp DocumentStoreConformance::serverNow() const
{
    return m_clock ? m_clock->now() : Clock::system()->now();
}

std::int64_t DocumentStoreConformance::serverClockToleranceSecs() const
{
    // The manual clock moves only when told to, so local stamps must match exactly; the emulator
    // runs in real time, so up to five seconds may pass.
    return m_clock ? 0 : 5;
}

void DocumentStoreConformance::put(const QList<std::pair<QString, ValueMap>> &documents)
{
    // One commit writes the documents together. A bad path throws while the batch is being filled,
    // before anything is written.
    WriteBatch batch;
    for (const auto &[path, data] : documents)
        batch.set(DocumentPath::parse(path), data);
    await(store().commit(batch));
}

DocumentSnapshot DocumentStoreConformance::get(const QString &path)
{
    return await(store().getDocument(DocumentPath::parse(path)));
}

QStringList DocumentStoreConformance::run(const Query &query)
{
    return ids(await(store().getQuery(query)));
}

// Keeps the snapshot's order, so cases can check sorting as well as membership; an empty snapshot
// gives an empty list.
QStringList DocumentStoreConformance::ids(const QuerySnapshot &snapshot)
{
    QStringList result;
    for (const DocumentSnapshot &document : snapshot)
        result << document.id();
    return result;
}

} // namespace orvella::cloud::conformance
