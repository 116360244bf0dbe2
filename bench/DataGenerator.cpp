/*
 * Builds all documents of one school in memory as pairs of path and field values. school() writes
 * the school, its classes and its subjects, then passes one output list through the helpers for
 * staff, plans and students. Ids come from the model and the varied values from hashes of kind,
 * school and index, with no clock or shared random state, so a school can be built without
 * building the others. No helper reads what another appended; references between documents hold
 * because both sides ask the model for the same id.
 */
#include "DataGenerator.h"

#include "NameGenerator.h"
#include "SeededHash.h"
#include "core/model/DataModel.h"

namespace orvella::bench {

namespace f = model::field;
namespace c = model::collection;
using cloud::DocumentPath;
using cloud::Timestamp;
using cloud::Value;
using cloud::ValueArray;
using cloud::ValueMap;
using Kind = PlatformModel::Kind;

namespace {

constexpr std::int64_t dayMSecs = 24LL * 60 * 60 * 1000;

// Accepts fractions and negative days: 0.01 is 864,000 ms, or 14.4 minutes, and -30 lies a month
// before the epoch. Anything finer than a millisecond is cut off.
Timestamp daysAfterEpoch(double days)
{
    return Timestamp::fromMSecsSinceEpoch(PlatformModel::epoch().toMSecsSinceEpoch() +
                                          static_cast<std::int64_t>(days * dayMSecs));
}

// Some time within the first `days` days of the school year, to the millisecond.
Timestamp within(SeededHash &rng, int days)
{
    // `days` must be above 0, as it forms the divisor. For 20 days the remainder runs from 0 to
    // 1,727,999,999 ms; the 64-bit dayMSecs keeps longer spans from overflowing an int.
    return Timestamp::fromMSecsSinceEpoch(PlatformModel::epoch().toMSecsSinceEpoch() +
                                          static_cast<std::int64_t>(rng.next() % (days * dayMSecs)));
}

// Segments alternate between collection and document id, so four of them name a document in a
// subcollection.
DocumentPath path(const QStringList &segments)
{
    return DocumentPath::fromSegments(segments);
}

const QString iqd = QStringLiteral("IQD");

} // namespace

QList<GeneratedDocument> DataGenerator::school(int school) const
{
    const PlatformShape &shape = m_model.shape();
    QList<GeneratedDocument> out;
    // Room for each student, its transactions and one further document such as a parent, plus 200
    // for the rest of the school. It is only an estimate that saves reallocations; the list grows
    // if it falls short.
    out.reserve(shape.studentsPerSchool() * (2 + shape.transactionsPerStudent) + 200);
    const QString schoolId = m_model.schoolId(school);

    // The school id doubles as the prefix. Creation times lie one day apart, school 0 at 365 days
    // before the epoch, so no two schools share one.
    out.append({path({c::schools, schoolId}), ValueMap{{f::name, QStringLiteral("School %1").arg(school + 1)},
                                                       {f::isActive, true},
                                                       {f::schoolPrefix, schoolId},
                                                       {f::createdAt, daysAfterEpoch(-365.0 + school)}}});
    // Classes are created 14.4 minutes apart, which gives each its own creation time, in index
    // order. The subjects below follow the same scheme.
    for (int i = 0; i < shape.classesPerSchool; ++i)
        out.append({path({c::classes, m_model.classId(school, i)}),
                    ValueMap{{f::name, m_model.className(i)},
                             {f::schoolId, schoolId},
                             {f::createdAt, daysAfterEpoch(-30.0 + i * 0.01)}}});
    for (int i = 0; i < shape.subjectsPerSchool; ++i)
        out.append({path({c::subjects, m_model.subjectId(school, i)}),
                    ValueMap{{f::name, QStringLiteral("Subject %1").arg(i + 1)},
                             {f::schoolId, schoolId},
                             {f::createdAt, daysAfterEpoch(-30.0 + i * 0.01)}}});
    addStaff(school, out);
    addPlans(school, out);
    addStudentsAndParents(school, out);
    return out;
}

// Shared by teachers, admins and parents. The kind goes into the name's hash, so teacher 3 and
// parent 3 draw from different seeds, while role, number and school id together tell the email
// addresses apart.
ValueMap DataGenerator::user(int school, Kind kind, int index, const QString &role) const
{
    const QString schoolId = m_model.schoolId(school);
    return ValueMap{
        {f::email,
         QStringLiteral("%1%2@%3.orvella.example").arg(role).arg(index + 1).arg(schoolId.toLower())},
        {f::fullName, NameGenerator::personName(m_model.hash(kind, school, index, 1))},
        {f::role, role},
        {f::schoolId, schoolId},
        {f::schoolPrefix, schoolId},
    };
}

void DataGenerator::addStaff(int school, QList<GeneratedDocument> &out) const
{
    for (int i = 0; i < m_model.shape().teachersPerSchool; ++i)
        out.append({path({c::users, m_model.userId(Kind::Teacher, school, i)}),
                    user(school, Kind::Teacher, i, model::role::teacher)});
    for (int i = 0; i < m_model.shape().adminsPerSchool; ++i)
        out.append({path({c::users, m_model.userId(Kind::Admin, school, i)}),
                    user(school, Kind::Admin, i, model::role::admin)});
}

// Gives every installment the same amount, so callers must store count times amount as the total.
// Due dates are 90 days apart plus 0 to 9 days: 30 to 39, then 120 to 129, then 210 to 219, so
// they always ascend.
ValueArray DataGenerator::installments(std::uint64_t hash, int count, std::int64_t amount) const
{
    SeededHash rng(hash);
    ValueArray list;
    for (int i = 0; i < count; ++i)
        list.append(
            ValueMap{{f::amount, amount}, {f::dueDate, daysAfterEpoch(30.0 + i * 90 + rng.below(10))}});
    return list;
}

void DataGenerator::addPlans(int school, QList<GeneratedDocument> &out) const
{
    const PlatformShape &shape = m_model.shape();
    const QString schoolId = m_model.schoolId(school);
    for (int p = 0; p < shape.plansPerSchool; ++p) {
        // Collects the classes that planOfClass() assigns to this plan, so a class appears in one
        // plan at most. A plan without classes gets an empty array.
        ValueArray classIds;
        for (int cls = 0; cls < shape.classesPerSchool; ++cls)
            if (m_model.planOfClass(cls) == p)
                classIds.append(m_model.classId(school, cls));
        // Plan 0 asks 250,000 per installment and plan 1 asks 300,000, a total of 900,000. The
        // factor 3 in the total must match the count passed to installments().
        const std::int64_t installment = 250'000 + 50'000LL * p;
        out.append(
            {path({c::schools, schoolId, c::paymentPlans, m_model.planId(school, p)}),
             ValueMap{{f::planName, QStringLiteral("Tuition 2025-2026, group %1").arg(p + 1)},
                      {f::schoolId, schoolId},
                      {f::totalAmount, installment * 3},
                      {f::currency, iqd},
                      {f::installments, installments(m_model.hash(Kind::Plan, school, p, 1), 3, installment)},
                      {f::appliedToClassIds, classIds},
                      {f::createdAt, daysAfterEpoch(-20.0 + p)}}});
    }
}

ValueMap DataGenerator::student(int school, int student) const
{
    // One generator supplies the creation time first and the access code second; another draw in
    // between, or a swapped order, would change the generated codes.
    SeededHash rng(m_model.hash(Kind::StudentFacts, school, student, 1));
    const QString schoolId = m_model.schoolId(school);
    const QString name = m_model.studentName(school, student);
    const int cls = m_model.classOfStudent(student);
    const Timestamp createdAt = within(rng, 20);
    // The parent list starts empty and is filled in by addStudentsAndParents(). The lowercase name
    // is stored beside the original because name prefixes are taken from it, and the code's
    // timestamp is one hour after creation. Bio and picture are stored as empty strings, so the
    // fields exist on every student.
    return ValueMap{
        {f::studentName, name},
        {f::studentNameLower, name.toLower()},
        {f::classId, m_model.classId(school, cls)},
        {f::className, m_model.className(cls)},
        {f::studentAccessCode, QString(schoolId + QLatin1Char('-') +
                                       rng.text(6, QLatin1StringView("ABCDEFGHJKLMNPQRSTUVWXYZ23456789")))},
        {f::studentCodeGeneratedAt, Timestamp{createdAt.seconds + 3600, createdAt.nanos}},
        {f::linkedParentUids, ValueArray{}},
        {f::status,
         m_model.isArchived(school, student) ? model::studentStatus::archived : model::studentStatus::active},
        {f::schoolId, schoolId},
        {f::createdAt, createdAt},
        {f::studentBio, QString()},
        {f::studentProfilePictureUrl, QString()},
    };
}

void DataGenerator::addStudentsAndParents(int school, QList<GeneratedDocument> &out) const
{
    const PlatformShape &shape = m_model.shape();
    const QString schoolId = m_model.schoolId(school);
    // Payments name the school's first admin, so adminsPerSchool must be at least 1 for this id to
    // lead to a user document.
    const QString recordedBy = m_model.userId(Kind::Admin, school, 0);
    // Both the number of parents made so far and the index of the next one, so it must go up after
    // each parent appended. lastParent outlives the loop pass, which is what lets siblings share
    // an account.
    int parents = 0;
    QString lastParent;
    for (int s = 0; s < shape.studentsPerSchool(); ++s) {
        const QString studentId = m_model.studentId(school, s);
        ValueMap data = student(school, s);

        // About 70% of students have a parent account; one in four shares it with the previous
        // linked student (siblings) and one in ten has a second parent.
        SeededHash rng(m_model.hash(Kind::Linking, school, s));
        if (rng.below(10) < 7) {
            ValueArray uids;
            // The first linked student has nobody to share with and always gets a new parent.
            // After that, draws 1 to 3 create one and a 0 reuses lastParent.
            if (lastParent.isEmpty() || rng.below(4) != 0) {
                lastParent = m_model.userId(Kind::Parent, school, parents);
                out.append(
                    {path({c::users, lastParent}), user(school, Kind::Parent, parents, model::role::parent)});
                ++parents;
            }
            uids.append(lastParent);
            if (rng.below(10) == 0) {
                // The second parent is not stored in lastParent, so a following sibling shares
                // only the first one.
                const QString second = m_model.userId(Kind::Parent, school, parents);
                out.append(
                    {path({c::users, second}), user(school, Kind::Parent, parents, model::role::parent)});
                ++parents;
                uids.append(second);
            }
            // Replaces the empty array from student(). It has to happen before `data` is appended
            // below, because the list receives its own copy.
            data.insert(f::linkedParentUids, uids);
        }
        out.append({path({c::students, studentId}), data});

        for (int t = 0; t < shape.transactionsPerStudent; ++t) {
            // Each payment has its own seed, so changing the number of payments leaves the
            // existing ones as they were.
            SeededHash pay(m_model.hash(Kind::Transaction, school, s, 1000 + t));
            // Amounts run from 100,000 to 350,000 in steps of 50,000. The first payment falls on
            // day 5 to 24 and is due on day 30, the second on day 95 to 114 and due on day 120, so
            // each is paid before it is due. These due dates leave out the 0 to 9 extra days that
            // installments() adds.
            out.append({path({c::students, studentId, c::transactions, m_model.transactionId(school, s, t)}),
                        ValueMap{{f::amountPaid, 100'000LL + 50'000LL * pay.below(6)},
                                 {f::currency, iqd},
                                 {f::paymentDate, daysAfterEpoch(5.0 + t * 90 + pay.below(20))},
                                 {f::installmentDueDate, daysAfterEpoch(30.0 + t * 90)},
                                 {f::notes, pay.below(3) == 0 ? QStringLiteral("Paid in cash") : QString()},
                                 {f::recordedBy, recordedBy},
                                 {f::schoolId, schoolId}}});
        }
        // The fixed document id allows one override per student. Its hash ends in 2 where
        // student() uses 1, which keeps the two seeds apart, and the total of 400,000 matches the
        // two installments passed below.
        if (m_model.hasOverride(school, s)) {
            const std::int64_t installment = 200'000;
            out.append(
                {path({c::students, studentId, c::paymentOverrides, model::studentOverrideDocumentId}),
                 ValueMap{{f::planName, QStringLiteral("Private plan")},
                          {f::schoolId, schoolId},
                          {f::totalAmount, installment * 2},
                          {f::currency, iqd},
                          {f::installments,
                           installments(m_model.hash(Kind::StudentFacts, school, s, 2), 2, installment)},
                          {f::createdAt, daysAfterEpoch(10.0)}}});
        }
    }
}

} // namespace orvella::bench
