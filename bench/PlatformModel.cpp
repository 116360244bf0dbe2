/*
 * Derives ids, names and flags by hashing the seed with a kind and indexes, so the same arguments
 * give the same answer in whatever order they are asked. Ids other than the school's go through
 * hash() and documentId(). School ids come from arithmetic instead, which keeps them distinct for
 * the first 46,656 schools.
 */
#include "PlatformModel.h"

#include "NameGenerator.h"
#include "SeededHash.h"

namespace orvella::bench {

namespace {
// Reordering either alphabet changes generated ids, which calls for a new manifest format in
// PlatformData.
constexpr QLatin1StringView idAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
constexpr QLatin1StringView schoolIdAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
} // namespace

PlatformModel::PlatformModel(PlatformShape shape, std::uint64_t seed) : m_shape(shape), m_seed(seed) {}

std::uint64_t PlatformModel::hash(Kind kind, int school, int index, int sub) const
{
    return SeededHash::of(m_seed, {static_cast<std::uint64_t>(kind), static_cast<std::uint64_t>(school),
                                   static_cast<std::uint64_t>(index), static_cast<std::uint64_t>(sub)});
}

QString PlatformModel::documentId(std::uint64_t hash, int length) const
{
    return SeededHash(hash).text(length, idAlphabet);
}

QString PlatformModel::schoolId(int school) const
{
    // 7919 is prime to 36^3, so this walks every three-character id once before repeating.
    constexpr int space = 36 * 36 * 36;
    // School 0 gives 12,345, whose base-36 digits 9, 18, 33 spell "JS7"; school 1 gives 20,264, or
    // "PW6". The product is 64-bit so that large school numbers do not overflow.
    int n = static_cast<int>((static_cast<std::int64_t>(school) * 7919 + 12'345) % space);
    QString id(3, Qt::Uninitialized);
    for (int i = 2; i >= 0; --i) {
        id[i] = schoolIdAlphabet.at(n % 36);
        n /= 36;
    }
    return id;
}

QString PlatformModel::classId(int school, int classIndex) const
{
    return documentId(hash(Kind::Class, school, classIndex));
}

// Index 11 gives 11 / 5 + 1 = 3 and 11 % 5 = 1, hence "Grade 3 B".
QString PlatformModel::className(int classIndex) const
{
    // Ten grades of five sections: "Grade 3 B".
    return QStringLiteral("Grade %1 %2").arg(classIndex / 5 + 1).arg(QChar(u'A' + classIndex % 5));
}

QString PlatformModel::subjectId(int school, int subject) const
{
    return documentId(hash(Kind::Subject, school, subject));
}

QString PlatformModel::studentId(int school, int student) const
{
    return documentId(hash(Kind::Student, school, student));
}

QString PlatformModel::studentName(int school, int student) const
{
    return NameGenerator::personName(hash(Kind::StudentName, school, student));
}

bool PlatformModel::isArchived(int school, int student) const
{
    return hash(Kind::StudentFacts, school, student) % 20 == 0; // about 5%
}

bool PlatformModel::hasOverride(int school, int student) const
{
    // Shifting the same hash yields another remainder, so being archived does not imply having an
    // override.
    return (hash(Kind::StudentFacts, school, student) >> 8) % 20 == 0; // about 5%
}

QString PlatformModel::transactionId(int school, int student, int transaction) const
{
    return documentId(hash(Kind::Transaction, school, student, transaction));
}

QString PlatformModel::planId(int school, int plan) const
{
    return documentId(hash(Kind::Plan, school, plan));
}

QString PlatformModel::userId(Kind kind, int school, int index) const
{
    // The kind is part of the hash, which keeps teacher 0 and admin 0 of a school apart.
    return documentId(hash(kind, school, index), 28); // account uids are 28 characters
}

} // namespace orvella::bench
