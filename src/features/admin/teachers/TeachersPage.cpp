/*
 * Hosts the tabs for managing teachers, their assignments and the moderators of one school. A tab
 * bar drives a separate widget stack through showTab(), which makes the second and third pages on
 * their first visit and reloads them on later ones. The pages that change accounts report back
 * through teachersChanged(), which refreshes the others. Without a school id none of this is built
 * and a plain notice takes its place.
 */
#include "TeachersPage.h"

#include "ModeratorsTab.h"
#include "TeacherAssignmentsTab.h"
#include "TeacherListTab.h"
#include "TeachersTexts.h"
#include "core/log/Log.h"
#include "core/state/SchoolContext.h"
#include "core/state/SchoolDataService.h"
#include "ui/Icons.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace orvella::features::admin::teachers {

TeachersPage::TeachersPage(AdminScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_texts(new ui::TextBinder(*scope.app.localeProvider, this)),
      m_schoolId(scope.schoolContext.schoolId())
{
    setObjectName(QStringLiteral("teachersPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The pages need a school id, and build() and showTab() dereference it without a check. This
    // branch is what makes that valid.
    if (m_schoolId) {
        core::log::line(QStringLiteral("TeachersPage: Initialized with School ID: ") + *m_schoolId);
        build();
        return;
    }
    core::log::line(QStringLiteral(
        "CRITICAL ERROR in TeachersPage: School ID is null. Teacher management will be disabled."));
    auto *unavailable = new QLabel(this);
    unavailable->setObjectName(QStringLiteral("teachersUnavailable"));
    unavailable->setAlignment(Qt::AlignCenter);
    unavailable->setWordWrap(true);
    ui::Theme::setTextRole(unavailable, "error");
    m_texts->bind(unavailable, texts::unavailable);
    layout->addWidget(unavailable);
    ui::showMessageSoon(
        this, [this] { return m_texts->text(texts::schoolIdMissing); }, ui::MessageKind::Failure,
        std::chrono::seconds(10));
}

TeachersPage::~TeachersPage() = default;

void TeachersPage::build()
{
    auto *heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("teachersTitle"));
    ui::Theme::setTextRole(heading, "title");
    heading->setContentsMargins(16, 12, 16, 8);
    m_texts->bind(heading, texts::title);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("teachersTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    // The order must match ManageIndex, AssignIndex and ModeratorsIndex, which the handler below
    // uses to fill in the titles left empty here.
    m_tabs->addTab(ui::Icons::icon(ui::IconName::Person), QString());
    m_tabs->addTab(ui::Icons::icon(ui::IconName::Assign), QString());
    m_tabs->addTab(ui::Icons::icon(ui::IconName::Moderator), QString());
    m_texts->onChange([this] {
        m_tabs->setTabText(ManageIndex, m_texts->text(texts::tabManage));
        m_tabs->setTabText(AssignIndex, m_texts->text(texts::tabAssign));
        m_tabs->setTabText(ModeratorsIndex, m_texts->text(texts::tabModerators));
    });
    m_stack = new QStackedWidget(this);
    m_listTab = new TeacherListTab(
        m_scope, *m_schoolId, [this] { teachersChanged(); }, m_stack);
    m_stack->addWidget(m_listTab);

    // The cast holds because the constructor installs a QVBoxLayout before it calls build().
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->addWidget(heading);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);
    // Connected last: adding the first tab to an empty bar already emits currentChanged, and
    // showTab() would then run before the stack and the list tab exist.
    connect(m_tabs, &QTabBar::currentChanged, this, &TeachersPage::showTab);
}

void TeachersPage::selectTab(Tab tab)
{
    // There is no tab bar when the school id is missing. Choosing the tab that is already current
    // emits no signal, so it does not reload the page.
    if (m_tabs)
        m_tabs->setCurrentIndex(tab);
}

void TeachersPage::showTab(int index)
{
    // A tab made now loads by itself; one shown again reads afresh (the list tab is live).
    if (index == AssignIndex) {
        if (!m_assignmentsTab) {
            m_assignmentsTab = new TeacherAssignmentsTab(m_scope, *m_schoolId, m_stack);
            m_stack->addWidget(m_assignmentsTab);
        } else {
            m_assignmentsTab->reload();
        }
        // Pages are chosen by widget, not by tab index, since the stack holds them in order of
        // first visit. If the moderators tab (third in the bar) is opened first, its page sits at
        // stack index 1.
        m_stack->setCurrentWidget(m_assignmentsTab);
    } else if (index == ModeratorsIndex) {
        if (!m_moderatorsTab) {
            m_moderatorsTab = new ModeratorsTab(
                m_scope, *m_schoolId, [this] { teachersChanged(); }, m_stack);
            m_stack->addWidget(m_moderatorsTab);
        } else {
            m_moderatorsTab->reload();
        }
        m_stack->setCurrentWidget(m_moderatorsTab);
    } else {
        m_stack->setCurrentWidget(m_listTab);
    }
}

// Reloads only the pages that were already made; the others will read current data when they are
// first shown. The list tab is left out because its query is live.
void TeachersPage::teachersChanged()
{
    if (m_assignmentsTab)
        m_assignmentsTab->reload();
    if (m_moderatorsTab)
        m_moderatorsTab->reload();
    m_scope.schoolData.clear();
}

} // namespace orvella::features::admin::teachers
