#pragma once

#include "features/AppContext.h"

#include <QWidget>

namespace orvella::features::super_admin {

// The platform operator's page. Its texts are English only: the operator's pages do not follow
// the language choice. The school list arrives with the platform administration work; for now
// the page has its title bar and "Sign Out".
class SuperAdminDashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit SuperAdminDashboardPage(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};

} // namespace orvella::features::super_admin
