// A helper process for the local store's tests: opens a data folder, or writes batches until killed.
#include "cloud/local/LocalDocumentStore.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace orvella::cloud;
using namespace orvella::cloud::local;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Takes a mode and a folder after the program name. Exit code 2 means wrong arguments and 3 a
    // folder that could not be opened, so a test can tell them apart.
    if (args.size() != 3)
        return 2;
    std::unique_ptr<LocalDocumentStore> store;
    try {
        store = LocalDocumentStore::open({args.at(2), {}, Clock::system()});
    } catch (const CloudError &e) {
        QTextStream(stderr) << e.message() << '\n';
        return 3;
    }
    if (args.at(1) == QStringLiteral("open"))
        return 0;

    const CollectionPath items = CollectionPath::parse(QStringLiteral("items"));
    const QString payload(2000, QLatin1Char('p'));
    // Sent once the store is open, and flushed because output to a pipe is buffered.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (std::int64_t generation = 1;; ++generation) {
        WriteBatch batch;
        // Whole sets and updates in turn: both write paths, and their index upkeep, get killed.
        const bool update = generation > 1 && generation % 2 == 0;
        // One batch gives 400 items and meta/progress the same generation, so a mix found after a
        // kill would mean a torn commit.
        for (int i = 0; i < 400; ++i) {
            const DocumentPath item = items.document(QStringLiteral("i%1").arg(i));
            const ValueMap fields{{QStringLiteral("generation"), Value(generation)},
                                  {QStringLiteral("tags"), Value(ValueArray{Value(generation), Value(i)})}};
            if (update) {
                batch.update(item, fields);
            } else {
                ValueMap whole = fields;
                whole.insert(QStringLiteral("payload"), Value(payload));
                batch.set(item, whole);
            }
        }
        batch.set(DocumentPath::parse(QStringLiteral("meta/progress")),
                  {{QStringLiteral("generation"), Value(generation)}});
        QCoro::waitFor(store->commit(std::move(batch)));
        // Printed after the commit has finished. A kill in between leaves the store one generation
        // ahead of the last line.
        std::fprintf(stdout, "committed %lld\n", static_cast<long long>(generation));
        std::fflush(stdout);
    }
}
