/*
 * Loads the model's first school into a freshly started Firestore emulator and measures the
 * operations on it and on a local backend side by side. Start-up, loading and measuring run
 * strictly in sequence, since the store needs the emulator's base URL and the operations need the
 * loaded documents. The two phases before the measuring are timed into the result.
 */
#include "EmulatorRun.h"

#include "DataGenerator.h"
#include "FirestoreEmulator.h"
#include "OperationTimer.h"
#include "StoreBackend.h"
#include "cloud/firebase/RestDocumentStore.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace orvella::bench {

using cloud::firebase::RestDocumentStore;
using cloud::firebase::RestStoreOptions;

QCoro::Task<EmulatorResult> EmulatorRun::run(BenchBackend &local, int runs)
{
    QTextStream err(stderr);
    EmulatorResult result;
    QElapsedTimer timer;
    timer.start();
    test::FirestoreEmulator emulator;
    err << "starting the Firestore emulator" << Qt::endl;
    emulator.start(std::chrono::seconds(120));
    result.startSecs = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    RestStoreOptions options;
    options.baseUrl = emulator.baseUrl();
    options.projectId = QStringLiteral("orvella-bench");
    options.accessToken = [] { return QStringLiteral("owner"); };
    RestDocumentStore store(options);

    // Restarting the timer here makes loadSecs cover building the documents in memory as well as
    // committing them.
    timer.start();
    const QList<GeneratedDocument> documents = DataGenerator(m_model).school(0);
    for (qsizetype first = 0; first < documents.size(); first += batchLimit) {
        cloud::WriteBatch batch;
        // The last batch may be shorter: 1,201 documents go out as 500, 500 and 201.
        const qsizetype end = std::min<qsizetype>(documents.size(), first + batchLimit);
        for (qsizetype i = first; i < end; ++i)
            batch.set(documents[i].path, documents[i].data);
        co_await store.commit(std::move(batch));
    }
    result.documents = documents.size();
    result.loadSecs = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    err << "loaded " << result.documents << " documents into the emulator in "
        << QString::number(result.loadSecs, 'f', 1) << " s" << Qt::endl;

    StoreBackend remote(QStringLiteral("emulator"), store);
    const BenchContext context{m_model, 1};
    const QList<BenchBackend *> backends{&remote, &local}; // the emulator first: it is the reference
    for (int op = 0; op < m_operations; ++op) {
        err << "measuring on the emulator: op " << op + 1 << " of " << m_operations << Qt::endl;
        // The measurements come back in the order of `backends`, so index 0 is the emulator and 1
        // the local store.
        const QList<Measurement> both = co_await m_timer.measure(op, backends, context, runs);
        result.emulator.append(both[0]);
        result.local.append(both[1]);
    }
    emulator.stop();
    co_return result;
}

} // namespace orvella::bench
