/*
 * Frames the operator's pages with a bar and moves between them as a stack. The school list is the
 * permanent bottom page; opening a school pushes its overview, and the overview's signals push the
 * administrators or the teachers. For each page in the stack there is one title at the same
 * position, so push() and back() must change both together before showTitle() runs. Pages below
 * the top stay alive, so going back shows them as they were left.
 */
#include "SuperAdminDashboardPage.h"

#include "SchoolAccountsPage.h"
#include "SchoolListView.h"
#include "SchoolOverviewPage.h"
#include "SuperAdminTexts.h"
#include "core/async/Detached.h"
#include "features/auth/AuthService.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvella::features::super_admin {

SuperAdminDashboardPage::SuperAdminDashboardPage(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_title(new QLabel), m_back(new QToolButton),
      m_stack(new QStackedWidget(this)), m_schools(new SchoolListView(context))
{
    setObjectName(QStringLiteral("superAdminDashboardPage"));
    // English only, in every language.
    setLayoutDirection(Qt::LeftToRight);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    m_title->setParent(bar);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setTextFormat(Qt::PlainText); // a school's name is part of it
    ui::Theme::setTextRole(m_title, "title");
    m_back->setParent(bar);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setIcon(ui::Icons::icon(ui::IconName::Back));
    m_back->setToolTip(text(texts::back));
    m_back->setAutoRaise(true);
    auto *signOut = new QToolButton(bar);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setIcon(ui::Icons::icon(ui::IconName::SignOut));
    signOut->setText(text(texts::signOut));
    signOut->setToolTip(text(texts::signOut));
    signOut->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    signOut->setAutoRaise(true);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->addWidget(m_back);
    barLayout->addWidget(m_title, 1);
    barLayout->addWidget(signOut);

    // The list goes in first and is never removed, which is why a count of one means the root
    // elsewhere in this class.
    m_stack->addWidget(m_schools);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_stack, 1);
    // showTitle() reads the last title, so the list's title must be present before the first call.
    m_titles.append(text(texts::consoleTitle));
    showTitle();

    connect(m_back, &QToolButton::clicked, this, &SuperAdminDashboardPage::back);
    connect(m_schools, &SchoolListView::schoolOpened, this, &SuperAdminDashboardPage::openOverview);
    connect(signOut, &QToolButton::clicked, this, [this] {
        // The gate follows the sign-in state back to the login page.
        core::async::startDetached(m_context.authService->signOut(),
                                   QStringLiteral("SuperAdminDashboardPage"));
    });
}

// Null means that the school list itself is showing, not that the stack is empty.
QWidget *SuperAdminDashboardPage::currentPage() const
{
    return m_stack->count() > 1 ? m_stack->currentWidget() : nullptr;
}

// The prefix and the name are copied into the callbacks, since the operator may click a card long
// after this call. The overview stays beneath the accounts page, so returning to it shows the
// counts already read instead of starting them again.
void SuperAdminDashboardPage::openOverview(const QString &prefix, const QString &name)
{
    auto *overview = new SchoolOverviewPage(m_context, prefix, name);
    connect(overview, &SchoolOverviewPage::adminsOpened, this, [this, prefix, name] {
        auto *page = new SchoolAdminsPage(m_context, prefix, name);
        push(page, page->title());
    });
    connect(overview, &SchoolOverviewPage::teachersOpened, this, [this, prefix, name] {
        auto *page = new SchoolTeachersPage(m_context, prefix, name);
        push(page, page->title());
    });
    push(overview, name);
}

void SuperAdminDashboardPage::push(QWidget *page, const QString &title)
{
    m_stack->addWidget(page);
    // Adding a page to a stack that already has one doesn't bring it to the front, so this has to
    // be done explicitly.
    m_stack->setCurrentWidget(page);
    m_titles.append(title);
    showTitle();
}

void SuperAdminDashboardPage::back()
{
    if (m_stack->count() <= 1)
        return;
    // The top page is the last one added. With list, overview and teachers the count is 3, so
    // index 2 is removed and the overview is shown again under the school's name.
    QWidget *top = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(top);
    // Removing a page from the stack doesn't delete it, so without this it would remain as a
    // hidden child. Deferring the deletion lets the current event finish first.
    top->deleteLater();
    m_titles.removeLast();
    showTitle();
}

// Derives the whole bar from the stack and the titles, so it must be called after both have been
// updated.
void SuperAdminDashboardPage::showTitle()
{
    const bool atRoot = m_stack->count() <= 1;
    m_title->setText(m_titles.constLast());
    // The pages above the list carry their title centred, as their own bar would.
    m_title->setAlignment(atRoot ? Qt::AlignLeading | Qt::AlignVCenter : Qt::AlignCenter);
    m_back->setVisible(!atRoot);
}

} // namespace orvella::features::super_admin
