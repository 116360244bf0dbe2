#pragma once

#include "ui/Theme.h"

#include <QIcon>

namespace orvella::features::admin::classes {

// Line icons of this section that the shared set lacks, drawn the same way (one colour, a grey
// variant for disabled buttons).
enum class ClassesIcon { Add, Edit, Sync, Assign, Subject };

QIcon classesIcon(ClassesIcon name, const QColor &colour = ui::Theme::onSurface);

} // namespace orvella::features::admin::classes
