/*
 * Builds file names and print job names from class names that may hold any character.
 */
#include "ReportFileName.h"

namespace orvella::features::admin::reports {

namespace {

// Limits the name part only, in UTF-16 units: with "student_list_" and ".pdf" a full name reaches
// 13 + 100 + 4 = 117.
constexpr qsizetype maxNameLength = 100;

bool unsafe(QChar c)
{
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control ||
           reserved.contains(c) || c.isSpace();
}

bool trimmed(QChar c)
{
    return c == QLatin1Char('.') || c.isSpace();
}

} // namespace

QString reportFileName(const QString &className)
{
    return safeFileName(QStringLiteral("student_list_"), className, QStringLiteral(".pdf"));
}

// Trims first, then cuts, then replaces: " A/B c. " becomes "A/B c", then "A_B_c". A name of only
// dots and spaces ends as the fallback.
QString safeFileName(const QString &prefix, const QString &name, const QString &extension,
                     const QString &fallback)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && trimmed(name.at(begin)))
        ++begin;
    while (end > begin && trimmed(name.at(end - 1)))
        --end;
    QString safe = name.mid(begin, std::min(end - begin, maxNameLength));
    for (QChar &c : safe) {
        if (unsafe(c))
            c = QLatin1Char('_');
    }
    if (safe.isEmpty())
        safe = fallback;
    return prefix + safe + extension;
}

// Replaces plain spaces only, so "A/B c" keeps its slash; the name for saving comes from
// reportFileName().
QString printJobName(const QString &className)
{
    QString name = className;
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QStringLiteral("student_list_") + name + QStringLiteral(".pdf");
}

} // namespace orvella::features::admin::reports
