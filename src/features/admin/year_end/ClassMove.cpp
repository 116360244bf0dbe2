#include "ClassMove.h"

#include "core/model/DataModel.h"

namespace orvella::features::admin::year_end {

namespace field = model::field;

QCoro::Task<QList<cloud::DocumentSnapshot>> ClassMove::readActiveStudents(cloud::DocumentStore &store,
                                                                          QString schoolId, QString classId)
{
    using cloud::FilterOp;
    auto reading = store.getQuery(
        cloud::Query(cloud::CollectionPath::parse(model::collection::students))
            .where(field::schoolId, FilterOp::Equal, cloud::Value(schoolId))
            .where(field::classId, FilterOp::Equal, cloud::Value(classId))
            .where(field::status, FilterOp::Equal, cloud::Value(model::studentStatus::active)));
    co_return co_await std::move(reading);
}

cloud::WriteBatch ClassMove::promotion(const QList<cloud::DocumentSnapshot> &students,
                                       const QString &targetClassId, const QString &targetClassName,
                                       const cloud::Timestamp &now)
{
    cloud::WriteBatch batch;
    for (const cloud::DocumentSnapshot &student : students)
        batch.update(student.path(), {{field::classId, cloud::Value(targetClassId)},
                                      {field::className, cloud::Value(targetClassName)},
                                      {field::lastPromotedAt, cloud::Value(now)}});
    return batch;
}

cloud::WriteBatch ClassMove::archiving(const QList<cloud::DocumentSnapshot> &students,
                                       const cloud::Timestamp &now)
{
    cloud::WriteBatch batch;
    for (const cloud::DocumentSnapshot &student : students)
        batch.update(student.path(), {{field::status, cloud::Value(model::studentStatus::archived)},
                                      {field::archivedAt, cloud::Value(now)}});
    return batch;
}

cloud::WriteBatch ClassMove::undo(const QList<cloud::DocumentSnapshot> &students)
{
    // lastPromotedAt too: otherwise a promotion and its undo would leave a trace on every student.
    const QStringList fields{field::classId, field::className, field::status, field::archivedAt,
                             field::lastPromotedAt};
    cloud::WriteBatch batch;
    for (const cloud::DocumentSnapshot &student : students) {
        cloud::ValueMap before;
        for (const QString &name : fields)
            before.insert(name,
                          student.data().contains(name) ? student.value(name) : cloud::Value::deleteField());
        batch.update(student.path(), before);
    }
    return batch;
}

} // namespace orvella::features::admin::year_end
