#pragma once

#include "PaymentService.h"
#include "features/admin/AdminScope.h"

#include <QWidget>
#include <functional>

namespace orvella::features::payments {

// What every payment view and editor shares: the panel's scope, one service for the section, and
// the way to open a full page (an editor) over the tabs. A full page closes by deleting itself.
struct PaymentContext {
    admin::AdminScope &scope;
    PaymentService service;
    std::function<void(QWidget *page)> openFullPage;
};

} // namespace orvella::features::payments
