#pragma once

#include "features/admin/AdminScope.h"

#include <QWidget>
#include <optional>

class QLabel;
class QStackedWidget;
class QTabBar;

namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::admin::teachers {

class ModeratorsTab;
class TeacherAssignmentsTab;
class TeacherListTab;

// The "Teachers" section: the school's teacher accounts, their class and subject assignments and
// their moderator rights, on three tabs made when first chosen. Accounts are created and removed
// by the backend on request; the page keeps its tabs and the school data cache in step when the
// teachers change.
class TeachersPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { ManageIndex, AssignIndex, ModeratorsIndex };

    explicit TeachersPage(AdminScope &scope, QWidget *parent = nullptr);
    ~TeachersPage() override;

    bool isAvailable() const { return m_schoolId.has_value(); }
    void selectTab(Tab tab);
    TeacherListTab *listTab() const { return m_listTab; }
    TeacherAssignmentsTab *assignmentsTab() const { return m_assignmentsTab; }
    ModeratorsTab *moderatorsTab() const { return m_moderatorsTab; }

    // After a teacher was requested, removed or made a moderator: the other tabs read again, then
    // the cache is dropped.
    void teachersChanged();

private:
    void build();
    void showTab(int index);

    AdminScope &m_scope;
    ui::TextBinder *m_texts;
    std::optional<QString> m_schoolId;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_stack = nullptr;
    TeacherListTab *m_listTab = nullptr;
    TeacherAssignmentsTab *m_assignmentsTab = nullptr;
    ModeratorsTab *m_moderatorsTab = nullptr;
};

} // namespace orvella::features::admin::teachers
