#pragma once

#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "support/Await.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace orvella::cloud {
inline void PrintTo(const Value &value, std::ostream *os)
{
    *os << value.debugString().toStdString();
}
inline void PrintTo(const Timestamp &time, std::ostream *os)
{
    *os << time.toRfc3339().toStdString();
}
inline void PrintTo(const DocumentPath &path, std::ostream *os)
{
    *os << path.toString().toStdString();
}
} // namespace orvella::cloud

namespace orvella::cloud::conformance {

enum class BackendKind { Local, Emulator };

inline void PrintTo(BackendKind kind, std::ostream *os)
{
    *os << (kind == BackendKind::Local ? "Local" : "Emulator");
}

// One contract, two backends: every case runs through the DocumentStore interface against the
// embedded store and against the Firestore emulator, and both must give the same answers.
class DocumentStoreConformance : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    DocumentStore &store() { return *m_store; }

    // "Now" as the backend's server sees it, and how far a server timestamp may stray from it:
    // the manual clock exactly for the local store, the machine's clock for the emulator.
    Timestamp serverNow() const;
    std::int64_t serverClockToleranceSecs() const;

    // Writes documents in one batch: {"collection/id", data} pairs.
    void put(const QList<std::pair<QString, ValueMap>> &documents);
    DocumentSnapshot get(const QString &path);
    QStringList run(const Query &query);
    static QStringList ids(const QuerySnapshot &snapshot);
    static Query on(const QString &collection) { return Query(CollectionPath::parse(collection)); }

    // The CloudError code the task ends with, or "" when it succeeds.
    template <typename T> static QString errorCode(QCoro::Task<T> &&task)
    {
        try {
            await(std::move(task));
        } catch (const CloudError &error) {
            return error.code();
        }
        return {};
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<ManualClock> m_clock;
    std::unique_ptr<DocumentStore> m_store;
};

} // namespace orvella::cloud::conformance
