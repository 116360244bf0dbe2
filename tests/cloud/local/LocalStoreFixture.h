/*
 * Provides short path and string helpers and a fixture that opens a LocalDocumentStore on first
 * use. store() returns the same instance until closeStore() destroys it, after which the next call
 * reopens the same folder.
 */
#pragma once

#include "cloud/local/LocalDocumentStore.h"
#include "support/Await.h"
#include "support/ErrorCode.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvella::cloud::local::test {

inline QString str(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

inline CollectionPath coll(const char *path)
{
    return CollectionPath::parse(str(path));
}

inline DocumentPath doc(const char *path)
{
    return DocumentPath::parse(str(path));
}

// A store in a fresh folder, with a clock that tests move by hand.
class LocalStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    LocalDocumentStore &store(const QList<CompositeIndex> &indexes = {})
    {
        // Indexes count only when this call opens the store; while one is open they are ignored.
        if (!m_store)
            m_store = LocalDocumentStore::open({m_dir.path(), indexes, m_clock});
        return *m_store;
    }
    void closeStore() { m_store.reset(); }
    QString folder() const { return m_dir.path(); }

    // Declared before the store so that it is destroyed after it: the database closes before its
    // folder is removed.
    QTemporaryDir m_dir;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::unique_ptr<LocalDocumentStore> m_store;
};

} // namespace orvella::cloud::local::test
