/*
 * Builds the made-up school that the benchmarks measure, and times work on it. Ids, names and
 * classes are computed from a running index, so a benchmark can address a student or class without
 * looking it up first. Seeding waits for each commit before filling the next batch.
 */
#include "LargeSchool.h"

#include "core/model/DataModel.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace orvella::bench {

namespace field = model::field;

QList<cloud::CompositeIndex> loadIndexes()
{
    QFile file(QStringLiteral(":/cloud/firestore.indexes.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the built-in firestore.indexes.json is missing");
    return cloud::parseIndexDefinitions(file.readAll());
}

// Zero padding makes text order agree with number order up to 9999: 7 gives bench-class-0007.
QString benchClassId(int index)
{
    return QStringLiteral("bench-class-%1").arg(index, 4, 10, QLatin1Char('0'));
}

QString benchStudentId(int index)
{
    return QStringLiteral("bench-student-%1").arg(index, 7, 10, QLatin1Char('0'));
}

QString benchStudentName(int index)
{
    // The name repeats every eight students and the number keeps it distinct: index 10 gives 10 %
    // 8 = 2, so "Aso 10".
    static const QStringList givenNames{
        QStringLiteral("بلال"), QStringLiteral("ڕێژنە"), QStringLiteral("Aso"),   QStringLiteral("هەڤاڵ"),
        QStringLiteral("سلام"), QStringLiteral("Darya"), QStringLiteral("ئاوات"), QStringLiteral("نور")};
    return givenNames.at(index % givenNames.size()) + QLatin1Char(' ') + QString::number(index);
}

void seedStudents(cloud::DocumentStore &store, int students, int classSize)
{
    const auto path = cloud::CollectionPath::parse(model::collection::students);
    cloud::WriteBatch batch;
    for (int i = 0; i < students; ++i) {
        // Whole-number division fills the classes in order: with 40 to a class, student 85 lands
        // in class 2. classSize must be above zero, and the last class may be smaller.
        const int classIndex = i / classSize;
        batch.set(path.document(benchStudentId(i)),
                  {{field::studentName, benchStudentName(i)},
                   {field::schoolId, benchSchoolId},
                   {field::classId, benchClassId(classIndex)},
                   {field::className, QStringLiteral("Class %1").arg(classIndex)},
                   {field::status, model::studentStatus::active},
                   {field::studentAccessCode, QStringLiteral("BEN-%1").arg(10000000 + i)},
                   {field::linkedParentUids, cloud::ValueArray{}}});
        if (batch.size() == batchLimit) {
            QCoro::waitFor(store.commit(std::move(batch)));
            // The batch was moved from, so it gets a fresh value before the next set.
            batch = {};
        }
    }
    // Writes the remainder: 1200 students make two full batches and this one of 200.
    if (!batch.isEmpty())
        QCoro::waitFor(store.commit(std::move(batch)));
}

double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace orvella::bench
