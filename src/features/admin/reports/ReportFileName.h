#pragma once

#include <QString>

namespace orvella::features::admin::reports {

// The name of a saved list: "student_list_" and the class name, with every character a file name
// cannot safely hold (path separators, reserved punctuation, control characters) and every space
// replaced by "_", leading and trailing dots and spaces dropped, so that no class name can reach
// outside the folder; "class" when nothing is left.
QString reportFileName(const QString &className);

// The same rule for any saved report: `prefix`, the sanitised `name` (`fallback` when nothing is
// left), then `extension` (with its dot).
QString safeFileName(const QString &prefix, const QString &name, const QString &extension,
                     const QString &fallback = QStringLiteral("class"));

// The print job's name: "student_list_", the class name with its spaces replaced by "_", ".pdf".
QString printJobName(const QString &className);

} // namespace orvella::features::admin::reports
