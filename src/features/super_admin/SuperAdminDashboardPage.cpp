#include "SuperAdminDashboardPage.h"

#include "core/async/Detached.h"
#include "features/auth/AuthService.h"
#include "ui/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvella::features::super_admin {

SuperAdminDashboardPage::SuperAdminDashboardPage(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("superAdminDashboardPage"));
    // English only, in every language.
    setLayoutDirection(Qt::LeftToRight);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    auto *title = new QLabel(QStringLiteral("Superadmin Console"), bar);
    title->setObjectName(QStringLiteral("appBarTitle"));
    auto *signOut = new QToolButton(bar);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setIcon(ui::Icons::icon(ui::IconName::SignOut));
    signOut->setText(QStringLiteral("Sign Out"));
    signOut->setToolTip(QStringLiteral("Sign Out"));
    signOut->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->addWidget(title);
    barLayout->addStretch();
    barLayout->addWidget(signOut);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addStretch();

    connect(signOut, &QToolButton::clicked, this, [this] {
        // The gate follows the sign-in state back to the login page.
        core::async::startDetached(m_context.authService->signOut(),
                                   QStringLiteral("SuperAdminDashboardPage"));
    });
}

} // namespace orvella::features::super_admin
