#pragma once

#include "features/AppContext.h"

namespace orvella::core {
class SchoolDataService;
}

namespace orvella::features::admin {

class EditModeProvider;

// What the panel offers every section page below it, besides the application's context: the
// edit-mode switch, the process-wide school context and the panel's own school data cache. All
// of it outlives the section pages.
struct AdminScope {
    AppContext &app;
    EditModeProvider &editMode;
    core::SchoolContext &schoolContext;
    core::SchoolDataService &schoolData;
};

} // namespace orvella::features::admin
