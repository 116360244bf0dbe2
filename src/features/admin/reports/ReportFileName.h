#pragma once

#include <QString>

namespace orvella::features::admin::reports {

// `prefix`, then `name` with every character a file name cannot safely hold (path separators,
// reserved punctuation, control characters) and every space replaced by "_", leading and trailing
// dots and spaces dropped, so that no name can reach outside the folder (`fallback` when nothing
// is left), then ".pdf".
QString safeFileName(const QString &prefix, const QString &name, const QString &fallback);

// The name of a saved list: "student_list_" and the class name, with every character a file name
// cannot safely hold (path separators, reserved punctuation, control characters) and every space
// replaced by "_", leading and trailing dots and spaces dropped, so that no class name can reach
// outside the folder; "class" when nothing is left.
QString reportFileName(const QString &className);

// The print job's name: "student_list_", the class name with its spaces replaced by "_", ".pdf".
QString printJobName(const QString &className);

} // namespace orvella::features::admin::reports
