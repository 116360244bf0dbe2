#include "core/model/DocumentTree.h"

#include "CoreFixture.h"

namespace orvella::core::test {
namespace {

namespace f = m::field;
namespace c = m::collection;

// Refuses the commit with the given number (1 = the first), and records how large each was.
class CountingCommitStore final : public orvella::test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    int failCommit = 0;
    QList<qsizetype> committed;

    QCoro::Task<> commit(WriteBatch batch) override
    {
        if (static_cast<int>(committed.size()) + 1 == failCommit) {
            failCommit = 0;
            throw CloudError::unavailable(QStringLiteral("The store is unavailable."));
        }
        committed.append(batch.size());
        co_await inner().commit(std::move(batch));
    }
};

class DocumentTreeTest : public ProcessorTest {
public:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        m_processor.reset();
        // A neighbour whose id starts the same keeps everything.
        seed(QStringLiteral("s1"));
        seed(QStringLiteral("s10"));
    }

    // An archived student with five payments and an override.
    void seed(const QString &id)
    {
        put(c::students, id, {{f::schoolId, QStringLiteral("ABC")}, {f::status, m::studentStatus::archived}});
        for (int i = 0; i < 5; ++i)
            put(doc(c::students, id).collection(c::transactions).document(QStringLiteral("t%1").arg(i)),
                {{f::schoolId, QStringLiteral("ABC")}, {f::amountPaid, 10}});
        put(doc(c::students, id).collection(c::paymentOverrides).document(m::studentOverrideDocumentId),
            {{f::schoolId, QStringLiteral("ABC")}});
    }

    QStringList left(const QString &student)
    {
        QStringList out;
        if (get(c::students, student).exists())
            out << student;
        for (const QString &sub : {c::transactions, c::paymentOverrides})
            for (const QString &id : ids(QStringLiteral("students/%1/%2").arg(student, sub)))
                out << sub + QLatin1Char('/') + id;
        return out;
    }
};

TEST_F(DocumentTreeTest, TheSubcollectionsOfTheModelAreNamed)
{
    EXPECT_EQ(m::subcollectionsOf(c::students), (QStringList{c::transactions, c::paymentOverrides}));
    EXPECT_EQ(m::subcollectionsOf(c::galleries), QStringList{c::media});
    EXPECT_TRUE(m::subcollectionsOf(c::classes).isEmpty());
}

// However often the work is cut short between two commits, running it again leaves nothing of the
// student, and no commit is larger than allowed.
TEST_F(DocumentTreeTest, APermanentDeletionLeavesNothingEvenWhenInterruptedAndRunAgain)
{
    const DocumentPath student = doc(c::students, QStringLiteral("s1"));
    const QStringList neighbour = left(QStringLiteral("s10"));
    ASSERT_EQ(neighbour.size(), 7);

    struct Case {
        int writesPerCommit;
        int failCommit; // 0: none
        QList<qsizetype> commitsOfTheFirstRun;
    };
    const QList<Case> cases{
        {500, 0, {7}},        // one commit: six children and the student
        {500, 1, {}},         // that commit refused: nothing changes
        {2, 0, {2, 2, 2, 1}}, // children two by two, the student on its own at the end
        {2, 2, {2}},          // cut after the first commit
        {2, 4, {2, 2, 2}},    // cut before the student itself
        {3, 0, {3, 3, 1}},    // the last children fill a commit: the student follows alone
        {7, 0, {7}},          // exactly full with the student
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(testing::Message()
                     << tc.writesPerCommit << " per commit, commit " << tc.failCommit << " refused");
        seed(QStringLiteral("s1"));
        CountingCommitStore counting(store());
        counting.failCommit = tc.failCommit;
        const QString code = errorCodeOf([&] {
            await(m::deleteWithSubcollections(counting, student, QStringLiteral("ABC"), tc.writesPerCommit));
        });
        EXPECT_EQ(counting.committed, tc.commitsOfTheFirstRun);
        if (tc.failCommit == 0) {
            EXPECT_EQ(code, QStringLiteral("none"));
        } else {
            EXPECT_EQ(code, ErrorCode::Unavailable); // a failure shows as one
            EXPECT_TRUE(get(c::students, QStringLiteral("s1")).exists()) << "the student goes last";
            await(m::deleteWithSubcollections(counting, student, QStringLiteral("ABC"), tc.writesPerCommit));
        }
        for (const qsizetype size : std::as_const(counting.committed))
            EXPECT_LE(size, tc.writesPerCommit);
        EXPECT_TRUE(left(QStringLiteral("s1")).isEmpty())
            << qPrintable(left(QStringLiteral("s1")).join(u' '));
        EXPECT_EQ(left(QStringLiteral("s10")), neighbour);
    }
}

} // namespace
} // namespace orvella::core::test
