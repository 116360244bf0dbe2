/*
 * Checks how the lists of classes, subjects and teachers of a school are cached. Each test starts
 * from a fresh local store seeded with two schools, AAA and BBB, and the service works through a
 * store that counts queries: a hit leaves the count alone, a miss adds one. The service's log
 * lines are a second witness of which way an answer came. The service is created at its first use
 * and has to be gone before the counting store it was built over.
 */
#include "core/state/SchoolDataService.h"

#include "StateFixture.h"
#include "core/log/LogCapture.h"

#include <QSignalSpy>

namespace orvella::core::test {
namespace {

// Keeps the order in which the query returned the documents, so comparing the result with a list
// checks sorting and content together.
QStringList names(const QList<DocumentSnapshot> &documents, const QString &field = m::field::name)
{
    QStringList out;
    for (const DocumentSnapshot &d : documents)
        out << d.value(field).toString();
    return out;
}

// Both schools share the same collections, so a query that lost its school filter would return too
// many names.
class SchoolDataServiceTest : public StateTest {
public:
    void SetUp() override
    {
        StateTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the seeding would go on with no store open.
        if (HasFatalFailure())
            return;
        // Seeded against the alphabet, Grade 2 before Grade 1, so the sorted lists the tests
        // expect cannot come from the order of ids or of insertion.
        named(m::collection::classes, "c1", "AAA", "Grade 2");
        named(m::collection::classes, "c2", "AAA", "Grade 1");
        named(m::collection::classes, "c3", "BBB", "Class B");
        named(m::collection::subjects, "s1", "AAA", "Math");
        named(m::collection::subjects, "s2", "AAA", "Art");
        named(m::collection::subjects, "s3", "BBB", "Music");
        person("u1", "AAA", m::role::teacher, "Zana");
        person("u2", "AAA", m::role::teacher, "Aram");
        // Same school but another role: getTeachers has to leave u3 out, so AAA has two teachers
        // and not three.
        person("u3", "AAA", m::role::admin, "Boss");
        person("u4", "BBB", m::role::teacher, "Other");
    }

    // Seeding only writes, while the counters count reads, so a test begins with queries at 0.
    void named(const QString &collection, const char *id, const char *school, const char *name)
    {
        put(collection, QLatin1StringView(id),
            {{m::field::schoolId, QLatin1StringView(school)}, {m::field::name, QLatin1StringView(name)}});
    }
    // Teachers and admins share the users collection and differ by role. Their name is stored as
    // fullName, which is why names() takes a field.
    void person(const char *id, const char *school, const QString &role, const char *name)
    {
        put(m::collection::users, QLatin1StringView(id),
            {{m::field::schoolId, QLatin1StringView(school)},
             {m::field::role, role},
             {m::field::fullName, QLatin1StringView(name)}});
    }

    // Calls within a test share one service and so one cache. After m_service is reset, the next
    // call makes a new one.
    SchoolDataService &service()
    {
        if (!m_service)
            m_service = std::make_unique<SchoolDataService>(*m_counting);
        return *m_service;
    }
    void TearDown() override
    {
        // The base TearDown destroys m_counting, over which the service was built, so the service
        // goes first.
        m_service.reset();
        StateTest::TearDown();
    }

    std::unique_ptr<SchoolDataService> m_service;
};

TEST_F(SchoolDataServiceTest, EachListQueriesOnceAndThenAnswersFromMemory)
{
    const QString aaa = QStringLiteral("AAA");
    log::LogCapture capture;
    // The real indexes: the store would refuse these queries if one were missing.
    EXPECT_EQ(names(await(service().getClasses(aaa))),
              (QStringList{QStringLiteral("Grade 1"), QStringLiteral("Grade 2")}));
    EXPECT_EQ(names(await(service().getSubjects(aaa))),
              (QStringList{QStringLiteral("Art"), QStringLiteral("Math")}));
    EXPECT_EQ(names(await(service().getTeachers(aaa)), m::field::fullName),
              (QStringList{QStringLiteral("Aram"), QStringLiteral("Zana")}));
    // One query for each of the three lists: loading one does not fill another.
    EXPECT_EQ(m_counting->queries, 3);

    // A class added now stays unseen until someone clears the cache.
    put(m::collection::classes, QStringLiteral("c9"),
        {{m::field::schoolId, aaa}, {m::field::name, QStringLiteral("Grade 0")}});
    EXPECT_EQ(await(service().getClasses(aaa)).size(), 2);
    EXPECT_EQ(await(service().getSubjects(aaa)).size(), 2);
    EXPECT_EQ(await(service().getTeachers(aaa)).size(), 2);
    EXPECT_EQ(m_counting->queries, 3);

    // Compares the whole log, so an extra line or another order fails too.
    EXPECT_EQ(capture.lines(),
              (QStringList{
                  QStringLiteral("CACHE MISS: Fetching classes from Firestore for school: AAA"),
                  QStringLiteral("CACHE MISS: Fetching subjects from Firestore for school: AAA"),
                  QStringLiteral("CACHE MISS: Fetching teachers from Firestore for school: AAA"),
                  QStringLiteral("CACHE HIT: Returning cached classes for school: AAA"),
                  QStringLiteral("CACHE HIT: Returning cached subjects for school: AAA"),
                  QStringLiteral("CACHE HIT: Returning cached teachers for school: AAA"),
              }));

    QSignalSpy cleared(&service(), &SchoolDataService::cleared);
    service().clear();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(capture.lines().last(), QStringLiteral("Clearing SchoolDataService cache."));
    // The seeded two classes and c9 make 3, at the price of a fourth query.
    EXPECT_EQ(await(service().getClasses(aaa)).size(), 3);
    EXPECT_EQ(m_counting->queries, 4);
}

TEST_F(SchoolDataServiceTest, AFailedQueryAnswersEmptyAndIsNotKept)
{
    log::LogCapture capture;
    // Used up by the first query, so the second one reaches the real store.
    m_counting->failNextQuery = true;
    EXPECT_TRUE(await(service().getSubjects(QStringLiteral("AAA"))).isEmpty());
    EXPECT_EQ(capture.lines().last(),
              QStringLiteral("Error fetching subjects for cache: The store is unavailable."));

    EXPECT_EQ(await(service().getSubjects(QStringLiteral("AAA"))).size(), 2);
    // The refused query counts too: 1 failed + 1 answered = 2. Had the empty answer been kept, the
    // count would have stayed at 1.
    EXPECT_EQ(m_counting->queries, 2);
    EXPECT_EQ(capture.lines().last(),
              QStringLiteral("CACHE MISS: Fetching subjects from Firestore for school: AAA"));
}

TEST_F(SchoolDataServiceTest, ReadTellsAFailedQueryFromAnEmptyList)
{
    m_counting->failNextQuery = true;
    const SchoolDataService::ListRead failed =
        await(service().read(SchoolDataService::Subjects, QStringLiteral("AAA")));
    EXPECT_TRUE(failed.failed);
    EXPECT_TRUE(failed.documents.isEmpty());

    const SchoolDataService::ListRead empty =
        await(service().read(SchoolDataService::Subjects, QStringLiteral("NON")));
    EXPECT_FALSE(empty.failed);
    EXPECT_TRUE(empty.documents.isEmpty());
    // An answer from memory is no failure either.
    const SchoolDataService::ListRead cached =
        await(service().read(SchoolDataService::Subjects, QStringLiteral("NON")));
    EXPECT_FALSE(cached.failed);
    // One query for AAA that failed and one for NON make 2. The third read added none, so an empty
    // list is cached like a full one.
    EXPECT_EQ(m_counting->queries, 2);
}

TEST_F(SchoolDataServiceTest, HoldsOneSchoolAtATime)
{
    EXPECT_EQ(names(await(service().getClasses(QStringLiteral("AAA")))).size(), 2);
    // Another school's list moves the cache over: the first school's classes must not be answered for it.
    EXPECT_EQ(names(await(service().getSubjects(QStringLiteral("BBB")))),
              QStringList{QStringLiteral("Music")});
    EXPECT_EQ(names(await(service().getClasses(QStringLiteral("BBB")))),
              QStringList{QStringLiteral("Class B")});
    EXPECT_EQ(names(await(service().getClasses(QStringLiteral("AAA")))).size(), 2);
    // Classes of AAA, subjects of BBB, classes of BBB, then classes of AAA again: four queries and
    // no hit. A cache that kept both schools would have stopped at 3.
    EXPECT_EQ(m_counting->queries, 4);
}

TEST_F(SchoolDataServiceTest, AQueryOvertakenByClearIsAnsweredButNotKept)
{
    // Not awaited yet, so clear runs before the answer has been taken.
    auto pending = service().getClasses(QStringLiteral("AAA"));
    service().clear();
    EXPECT_EQ(await(std::move(pending)).size(), 2);

    // Starts after the overtaken query, so the single line expected belongs to the second call. A
    // hit here would mean that the late answer had refilled the cleared cache.
    log::LogCapture capture;
    await(service().getClasses(QStringLiteral("AAA")));
    EXPECT_EQ(capture.lines(),
              QStringList{QStringLiteral("CACHE MISS: Fetching classes from Firestore for school: AAA")});
}

TEST_F(SchoolDataServiceTest, AServiceGoneDuringAQueryIsNotTouched)
{
    setStoreDelay(std::chrono::milliseconds(50));
    auto pending = service().getTeachers(QStringLiteral("AAA"));
    // The coroutine outlives its service here, so once the delayed answer arrives it may use only
    // what it holds itself.
    m_service.reset();
    EXPECT_EQ(await(std::move(pending)).size(), 2);
}

} // namespace
} // namespace orvella::core::test
