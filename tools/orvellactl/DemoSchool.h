#pragma once

#include "cloud/Path.h"
#include "cloud/Timestamp.h"
#include "cloud/Value.h"

#include <QHash>
#include <QList>
#include <QString>

namespace orvella::tools {

// The demo school: its people and documents, the same every time except for the dates (relative
// to `now`) and the students' access codes (random, like real ones). Ids are fixed, so that a
// forced second seeding overwrites the first instead of doubling it.
class DemoSchool {
public:
    struct Account {
        QString email;
        QString fullName;
        QString role;
    };
    struct Document {
        cloud::DocumentPath path;
        cloud::ValueMap data;
    };

    static constexpr int classCount = 6;
    static constexpr int subjectCount = 6;
    static constexpr int teacherCount = 8;
    static constexpr int studentsPerClass = 20;

    explicit DemoSchool(cloud::Timestamp now);

    static QString schoolId() { return QStringLiteral("DEM"); }
    static QString adminEmail() { return QStringLiteral("admin@dem.orvella.local"); }

    // The admin first, then the teachers, then the parents.
    const QList<Account> &accounts() const { return m_accounts; }
    // Every document, given the uid of each account's e-mail.
    QList<Document> documents(const QHash<QString, QString> &uidByEmail) const;

    int parentCount() const;

private:
    struct Student {
        QString id;
        QString name;
        int classIndex = 0;
        int parent = -1; // index into the parents, or none
    };

    cloud::Timestamp daysFromNow(int days) const;
    QString classId(int index) const;
    QString className(int index) const;
    QString subjectId(int index) const;

    cloud::Timestamp m_now;
    QList<Account> m_accounts;
    QList<Student> m_students;
    QList<QList<int>> m_teacherClasses;
    QList<QList<int>> m_teacherSubjects;
};

} // namespace orvella::tools
