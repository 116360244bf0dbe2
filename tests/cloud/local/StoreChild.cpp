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
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (std::int64_t generation = 1;; ++generation) {
        WriteBatch batch;
        for (int i = 0; i < 400; ++i)
            batch.set(items.document(QStringLiteral("i%1").arg(i)),
                      {{QStringLiteral("generation"), Value(generation)},
                       {QStringLiteral("payload"), Value(payload)},
                       {QStringLiteral("tags"), Value(ValueArray{Value(generation), Value(i)})}});
        batch.set(DocumentPath::parse(QStringLiteral("meta/progress")),
                  {{QStringLiteral("generation"), Value(generation)}});
        QCoro::waitFor(store->commit(std::move(batch)));
        std::fprintf(stdout, "committed %lld\n", static_cast<long long>(generation));
        std::fflush(stdout);
    }
}
