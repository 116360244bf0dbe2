/*
 * Builds a whole demo school in memory and turns it into documents for a store. The constructor
 * makes the accounts, the students and the links between them from one seeded generator, and
 * nothing changes them afterwards. documents() needs a uid for each account, so a caller reads
 * accounts() and makes the map from e-mail to uid before calling it. Both halves lean on the order
 * of the account list: the admin at 0, the teachers from 1, the parents from 9.
 */
#include "DemoSchool.h"

#include "core/model/DataModel.h"

#include <QRandomGenerator>
#include <QSet>

namespace orvella::tools {

using cloud::CollectionPath;
using cloud::Value;
using cloud::ValueArray;
using cloud::ValueMap;
namespace field = model::field;
namespace collection = model::collection;

namespace {

// Latin and Arabic-script names side by side, as the school's families write them.
const QStringList latinGiven{QStringLiteral("Aram"),  QStringLiteral("Shilan"),  QStringLiteral("Karwan"),
                             QStringLiteral("Rojin"), QStringLiteral("Dilan"),   QStringLiteral("Hawre"),
                             QStringLiteral("Sozan"), QStringLiteral("Zana"),    QStringLiteral("Lana"),
                             QStringLiteral("Baran"), QStringLiteral("Nazanin"), QStringLiteral("Rebin"),
                             QStringLiteral("Hana"),  QStringLiteral("Soran"),   QStringLiteral("Shno"),
                             QStringLiteral("Omar"),  QStringLiteral("Layla"),   QStringLiteral("Yusuf")};
// Family names must stay single words: the constructor takes whatever follows the last space as
// the family name.
const QStringList latinFamily{QStringLiteral("Ahmed"),   QStringLiteral("Karim"),  QStringLiteral("Hassan"),
                              QStringLiteral("Mahmoud"), QStringLiteral("Rashid"), QStringLiteral("Salih"),
                              QStringLiteral("Aziz"),    QStringLiteral("Jalal"),  QStringLiteral("Faraj"),
                              QStringLiteral("Barzani")};
const QStringList arabicGiven{QStringLiteral("ئارام"), QStringLiteral("شیلان"), QStringLiteral("کاروان"),
                              QStringLiteral("ڕۆژین"), QStringLiteral("هێمن"),  QStringLiteral("ژیلا"),
                              QStringLiteral("محمد"),  QStringLiteral("فاطمة"), QStringLiteral("علي"),
                              QStringLiteral("زينب"),  QStringLiteral("مريم"),  QStringLiteral("يوسف")};
// The constructor tells the script of a student's name by looking its family name up here, so no
// entry may also appear in latinFamily.
const QStringList arabicFamily{QStringLiteral("أحمد"),  QStringLiteral("كريم"), QStringLiteral("حسن"),
                               QStringLiteral("محمود"), QStringLiteral("رشيد"), QStringLiteral("صالح"),
                               QStringLiteral("عزيز"),  QStringLiteral("جلال")};

// Needs subjectCount entries, since documents() reads one for each index. The position decides the
// id (index 0 becomes dem-subject-1) and whether every class has the subject: the first four are
// taught everywhere.
const QStringList subjectNames{QStringLiteral("Mathematics"), QStringLiteral("کوردی"),
                               QStringLiteral("العربية"),     QStringLiteral("English"),
                               QStringLiteral("Science"),     QStringLiteral("Art")};

QString pick(const QStringList &names, QRandomGenerator &random)
{
    // bounded() excludes its limit, so 18 names give the indexes 0 to 17. The list must not be
    // empty.
    return names.at(random.bounded(int(names.size())));
}

QString personName(bool arabicScript, QRandomGenerator &random)
{
    return arabicScript ? pick(arabicGiven, random) + QLatin1Char(' ') + pick(arabicFamily, random)
                        : pick(latinGiven, random) + QLatin1Char(' ') + pick(latinFamily, random);
}

// The application's format: the school id, a hyphen and eight digits from the system's generator.
QString accessCode(const QString &school, QSet<QString> &taken)
{
    // Draws again on a clash, so no code repeats within one call of documents(), which starts with
    // an empty set. Digits are appended one by one, so leading zeros stay. The system generator is
    // separate from the seeded one, and the codes therefore do not disturb the names.
    for (;;) {
        QString code = school + QLatin1Char('-');
        for (int i = 0; i < 8; ++i)
            code.append(QChar(u'0' + int(QRandomGenerator::system()->bounded(10))));
        if (!taken.contains(code)) {
            taken.insert(code);
            return code;
        }
    }
}

ValueMap installment(double amount, cloud::Timestamp due)
{
    return {{field::amount, amount}, {field::dueDate, due}};
}

} // namespace

// Draws every name from one generator, in sequence: teachers, students, then the given names of
// parents. One draw more or less changes the names that come after it, so new random data goes at
// the end if the present people are to stay the same.
DemoSchool::DemoSchool(cloud::Timestamp now) : m_now(now)
{
    QRandomGenerator random(20260901); // the same school on every machine
    m_accounts.append({adminEmail(), QStringLiteral("Shilan Ahmed"), model::role::admin});
    for (int t = 0; t < teacherCount; ++t) {
        m_accounts.append({QStringLiteral("teacher%1@dem.orvella.local").arg(t + 1),
                           personName(t % 3 == 2, random), model::role::teacher});
        // Each teacher has one or two classes and subjects; together they cover every class.
        QList<int> classes{t % classCount};
        // Teachers 4 to 7 (counted from 0) get a second class, and the remainder wraps the index:
        // teacher 4 has classes 4 and 0, teacher 7 has 1 and 3.
        if (t >= classCount - 2)
            classes.append((t + 2) % classCount);
        m_teacherClasses.append(classes);
        // An offset of 3 among six subjects always gives two different ones: teacher 4 gets
        // subjects 4 and 1.
        m_teacherSubjects.append({t % subjectCount, (t + 3) % subjectCount});
    }

    for (int i = 0; i < classCount * studentsPerClass; ++i) {
        Student student;
        // Padded to three digits, dem-student-001 to dem-student-120, so that sorting the ids as
        // text keeps them in numeric order.
        student.id = QStringLiteral("dem-student-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        student.name = personName(i % 3 == 1, random);
        // Whole-number division fills the classes in blocks: students 0 to 19 are in class 0,
        // student 119 is in class 5.
        student.classIndex = i / studentsPerClass;
        m_students.append(student);
    }
    // Every second student has a parent account; the last fifteen parents have two children.
    QList<int> linked;
    for (int i = 0; i < m_students.size(); i += 2)
        linked.append(i);
    const int single = 30;
    int parents = 0;
    // k walks through the 60 linked students and moves only in the inner loop, while parents
    // counts the accounts. Parents 0 to 29 take one student each, parents 30 to 44 take two, which
    // makes 45 parents. Parent 30, for example, gets k = 30 and 31, which are students 60 and 62.
    for (int k = 0; k < linked.size(); ++parents) {
        const int children = parents < single ? 1 : 2;
        const Student &first = m_students.at(linked.at(k));
        // The parent shares the family name of the first child, and the given name is then picked
        // in the same script so that one name never mixes the two.
        const QString family = first.name.section(QLatin1Char(' '), -1);
        const bool arabicScript = arabicFamily.contains(family);
        const QString given = arabicScript ? pick(arabicGiven, random) : pick(latinGiven, random);
        m_accounts.append(
            {QStringLiteral("parent%1@dem.orvella.local").arg(parents + 1, 2, 10, QLatin1Char('0')),
             given + QLatin1Char(' ') + family, model::role::parent});
        // k is tested here as well, so if the number of linked students stopped working out
        // evenly, the last parent would get one child instead of the loop reading past the end.
        for (int c = 0; c < children && k < linked.size(); ++c, ++k)
            m_students[linked.at(k)].parent = parents;
    }
}

int DemoSchool::parentCount() const
{
    // Whatever is neither the admin nor a teacher: 54 accounts - 1 - 8 = 45. It is right only once
    // the constructor has added them all.
    return int(m_accounts.size()) - 1 - teacherCount;
}

cloud::Timestamp DemoSchool::daysFromNow(int days) const
{
    // Widened to 64 bits before multiplying, so a large day count cannot overflow an int. The
    // fraction of a second is dropped, and a negative count gives a date in the past.
    return cloud::Timestamp{m_now.seconds + std::int64_t(days) * 86'400, 0};
}

QString DemoSchool::classId(int index) const
{
    // Ids and names count from 1 while indexes count from 0: index 5 is dem-class-6, named "Grade
    // 6 A".
    return QStringLiteral("dem-class-%1").arg(index + 1);
}

QString DemoSchool::className(int index) const
{
    return QStringLiteral("Grade %1 A").arg(index + 1);
}

QString DemoSchool::subjectId(int index) const
{
    return QStringLiteral("dem-subject-%1").arg(index + 1);
}

// Returns 263 documents, from the school and its settings through subjects, classes, users and
// students to the payments. uidByEmail must have an entry for every account, because value() gives
// an empty string for an unknown e-mail and the result is used as a document id. Each call draws
// new access codes; the rest depends only on the constructor's data and the map.
QList<DemoSchool::Document> DemoSchool::documents(const QHash<QString, QString> &uidByEmail) const
{
    const QString school = schoolId();
    const CollectionPath users = CollectionPath::fromSegments({collection::users});
    const CollectionPath students = CollectionPath::fromSegments({collection::students});
    const CollectionPath classes = CollectionPath::fromSegments({collection::classes});
    const CollectionPath subjects = CollectionPath::fromSegments({collection::subjects});
    const cloud::DocumentPath schoolPath =
        CollectionPath::fromSegments({collection::schools}).document(school);
    // Converted once, so that all the creation and update times in the result are equal.
    const Value now = m_now;
    QList<Document> out;

    out.append({schoolPath,
                {{field::name, QStringLiteral("Orvella Demo School")},
                 {field::isActive, true},
                 {field::createdAt, now}}});
    out.append(
        {CollectionPath::fromSegments({collection::schoolSettings}).document(school),
         {{field::settingType, model::settingTypeAboutSchool},
          {field::schoolId, school},
          {field::aboutSchoolText, QStringLiteral("A demo school with six classes, for trying Orvella out.")},
          {field::aboutSchoolImageUrls, ValueArray{}},
          {field::isScheduledChatLockEnabled, false},
          {field::updatedAt, now}}});

    for (int s = 0; s < subjectCount; ++s)
        out.append({subjects.document(subjectId(s)),
                    {{field::name, subjectNames.at(s)}, {field::schoolId, school}, {field::createdAt, now}}});
    for (int c = 0; c < classCount; ++c) {
        ValueArray subjectIds;
        // Subject 4 goes to the classes with an even index and subject 5 to those with an odd one,
        // which leaves every class with five subjects.
        for (int s = 0; s < subjectCount; ++s)
            if (s < 4 || (s + c) % 2 == 0) // the core subjects everywhere, the others in every second class
                subjectIds.append(subjectId(s));
        out.append({classes.document(classId(c)),
                    {{field::name, className(c)},
                     {field::schoolId, school},
                     {field::assignedSubjectIds, subjectIds},
                     {field::createdAt, now}}});
    }

    const QString adminUid = uidByEmail.value(adminEmail());
    // The fields that all three roles share. The admin and the teachers add their own to the
    // returned map; a parent is stored with just these.
    auto person = [&](const Account &account) {
        return ValueMap{{field::email, account.email}, {field::fullName, account.fullName},
                        {field::role, account.role},   {field::schoolId, school},
                        {field::schoolPrefix, school}, {field::createdAt, now}};
    };
    ValueMap admin = person(m_accounts.first());
    admin.insert(field::department, QStringLiteral("Administration"));
    out.append({users.document(adminUid), admin});
    for (int t = 0; t < teacherCount; ++t) {
        // Skips the admin at index 0. The class and subject lists have no entry for the admin, so
        // they are read with t itself.
        const Account &account = m_accounts.at(1 + t);
        ValueMap teacher = person(account);
        ValueArray classIds;
        for (int c : m_teacherClasses.at(t))
            classIds.append(classId(c));
        ValueArray subjectIds;
        for (int s : m_teacherSubjects.at(t))
            subjectIds.append(subjectId(s));
        teacher.insert(field::assignedClassIds, classIds);
        teacher.insert(field::assignedSubjectIds, subjectIds);
        teacher.insert(field::isModerator, t == 0);
        out.append({users.document(uidByEmail.value(account.email)), teacher});
    }
    QStringList parentUids;
    for (int p = 0; p < parentCount(); ++p) {
        const Account &account = m_accounts.at(1 + teacherCount + p);
        // Kept in account order, because Student::parent is an index into this list. It has to be
        // complete before the students are written.
        parentUids.append(uidByEmail.value(account.email));
        out.append({users.document(parentUids.last()), person(account)});
    }

    QSet<QString> codes;
    for (const Student &student : m_students) {
        ValueArray parents;
        if (student.parent >= 0)
            parents.append(parentUids.at(student.parent));
        // The class name is stored next to the class id, here and again in the linkedStudents
        // document below. Both come from the same helpers, so a renamed class has to be changed in
        // both places.
        out.append({students.document(student.id),
                    {{field::studentName, student.name},
                     {field::studentNameLower, student.name.toLower()},
                     {field::classId, classId(student.classIndex)},
                     {field::className, className(student.classIndex)},
                     {field::studentAccessCode, accessCode(school, codes)},
                     {field::studentCodeGeneratedAt, now},
                     {field::linkedParentUids, parents},
                     {field::status, model::studentStatus::active},
                     {field::schoolId, school},
                     {field::createdAt, now},
                     {field::studentBio, QString()},
                     {field::studentProfilePictureUrl, QString()}}});
        // The link is stored from both sides: the student lists the parent's uid, and the parent's
        // user document gets an entry named after the student. 60 of the 120 students have one.
        if (student.parent >= 0)
            out.append({users.document(parentUids.at(student.parent))
                            .collection(collection::linkedStudents)
                            .document(student.id),
                        {{field::studentId, student.id},
                         {field::studentName, student.name},
                         {field::classId, classId(student.classIndex)},
                         {field::className, className(student.classIndex)},
                         {field::schoolId, school},
                         {field::createdAt, now}}});
    }

    // Grades 1 to 5 share the annual plan, whose first instalment is still ahead; grade 6 has a plan
    // of its own whose first instalment is past due and unpaid.
    const CollectionPath plans = schoolPath.collection(collection::paymentPlans);
    ValueArray earlierClasses;
    for (int c = 0; c < classCount - 1; ++c)
        earlierClasses.append(classId(c));
    // Shared by the annual plan, the discount and the payments. A payment names its instalment by
    // this due date, so all of them must hold the same timestamp.
    const cloud::Timestamp firstDue = daysFromNow(30);
    out.append(
        {plans.document(QStringLiteral("dem-plan-annual")),
         {{field::planName, QStringLiteral("Tuition 2026/2027")},
          {field::schoolId, school},
          {field::totalAmount, 1200.0},
          {field::currency, QStringLiteral("USD")},
          {field::installments, ValueArray{installment(400, firstDue), installment(400, daysFromNow(120)),
                                           installment(400, daysFromNow(210))}},
          {field::appliedToClassIds, earlierClasses},
          {field::createdAt, now}}});
    // The instalments add up to the total, 3 x 500 = 1500 here and 3 x 400 = 1200 in the annual
    // plan. Nothing checks this, so the amounts have to be changed together.
    out.append({plans.document(QStringLiteral("dem-plan-grade6")),
                {{field::planName, QStringLiteral("Grade 6 tuition")},
                 {field::schoolId, school},
                 {field::totalAmount, 1500.0},
                 {field::currency, QStringLiteral("USD")},
                 {field::installments,
                  ValueArray{installment(500, daysFromNow(-20)), installment(500, daysFromNow(70)),
                             installment(500, daysFromNow(160))}},
                 {field::appliedToClassIds, ValueArray{classId(classCount - 1)}},
                 {field::createdAt, now}}});

    // One family pays less for its child.
    const Student &discounted = m_students.at(2);
    // Student 2 is dem-student-003 in grade 1, and its even index means that it has a parent. The
    // dates are those of the annual plan, with 3 x 300 = 900 in place of 1200. The payments below
    // go to multiples of 3, so this student never gets one for the full 400.
    out.append(
        {students.document(discounted.id)
             .collection(collection::paymentOverrides)
             .document(model::studentOverrideDocumentId),
         {{field::planName, QStringLiteral("Sibling discount")},
          {field::schoolId, school},
          {field::studentId, discounted.id},
          {field::totalAmount, 900.0},
          {field::currency, QStringLiteral("USD")},
          {field::installments, ValueArray{installment(300, firstDue), installment(300, daysFromNow(120)),
                                           installment(300, daysFromNow(210))}},
          {field::createdAt, now}}});

    // Early payments of the first instalment in grades 1 and 2, one of them partial.
    for (int i = 0; i < 12; ++i) {
        // Steps of three reach students 0 to 33: seven in grade 1 (0 to 18) and five in grade 2
        // (21 to 33). The partial payment belongs to student 15.
        const Student &student = m_students.at(i * 3);
        const bool partial = i == 5;
        // Payment dates run backwards, from yesterday for the first payment to twelve days ago for
        // the last.
        out.append({students.document(student.id)
                        .collection(collection::transactions)
                        .document(QStringLiteral("dem-payment-%1").arg(i + 1, 2, 10, QLatin1Char('0'))),
                    {{field::amountPaid, partial ? 200.0 : 400.0},
                     {field::currency, QStringLiteral("USD")},
                     {field::paymentDate, daysFromNow(-1 - i)},
                     {field::installmentDueDate, firstDue},
                     {field::notes, partial ? QStringLiteral("Partial payment, rest next week")
                                            : QStringLiteral("Cash at the school office")},
                     {field::recordedBy, adminUid},
                     {field::schoolId, school}}});
    }
    return out;
}

} // namespace orvella::tools
