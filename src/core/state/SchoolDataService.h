#pragma once

#include "cloud/DocumentStore.h"
#include "cloud/Query.h"
#include "cloud/Snapshot.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <exception>
#include <optional>

namespace orvella::core {

// One-shot copies of a school's classes, subjects and teachers, which many pages need for their
// pickers. Holds one school at a time and never expires by time: whoever changes one of these
// lists calls clear(). Reads never throw: a failure is logged and answered with an empty list.
class SchoolDataService : public QObject {
    Q_OBJECT
public:
    enum ListKind { Classes, Subjects, Teachers, ListCount };

    // An answer that tells a failed read from an empty list, for callers that would otherwise
    // write the empty list back (a class's subject assignment).
    struct ListRead {
        QList<cloud::DocumentSnapshot> documents;
        bool failed = false;
        QString error;                // the failure's text, for the log
        std::exception_ptr exception; // the failure, for core::failureText
    };

    // `store` must outlive the service.
    explicit SchoolDataService(cloud::DocumentStore &store, QObject *parent = nullptr);

    QCoro::Task<ListRead> read(ListKind kind, QString schoolId);

    QCoro::Task<QList<cloud::DocumentSnapshot>> getClasses(QString schoolId);  // by name
    QCoro::Task<QList<cloud::DocumentSnapshot>> getSubjects(QString schoolId); // by name
    QCoro::Task<QList<cloud::DocumentSnapshot>> getTeachers(QString schoolId); // by fullName
    void clear();

Q_SIGNALS:
    void cleared();

private:
    QCoro::Task<QList<cloud::DocumentSnapshot>> get(ListKind kind, QString schoolId);
    static cloud::Query queryFor(ListKind kind, const QString &schoolId);

    cloud::DocumentStore &m_store;
    std::optional<QString> m_cachedSchoolId;
    std::array<std::optional<QList<cloud::DocumentSnapshot>>, ListCount> m_lists;
    quint64 m_generation = 0; // bumped by clear(), so a query that started before it stores nothing
};

} // namespace orvella::core
