/*
 * Tests a school identifier against one pattern built on the first call: "AB1" passes, "ab1"
 * fails.
 */
#include "DataModel.h"

#include <QRegularExpression>

namespace orvella::model {

bool isValidSchoolId(const QString &schoolId)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]{3}$"));
    return pattern.match(schoolId).hasMatch();
}

} // namespace orvella::model
