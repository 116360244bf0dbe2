#pragma once

#include "features/admin/AdminScope.h"

#include <QWidget>

class QPushButton;
class QStackedWidget;
class QTabBar;

namespace orvella::ui {
class FloatingActionButton;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::classes {

class ClassesTab;
class SubjectsTab;

// The "Classes" section: the school's classes and its subjects on two tabs, with one floating
// button that adds to the tab shown (edit mode only).
class ClassesPage : public QWidget {
    Q_OBJECT
public:
    explicit ClassesPage(AdminScope &scope, QWidget *parent = nullptr);
    ~ClassesPage() override;

    ClassesTab *classesTab() const { return m_classesTab; }
    // Made when its tab is first chosen.
    SubjectsTab *subjectsTab() const { return m_subjectsTab; }
    QPushButton *addButton() const;

private:
    void build();
    void showTab(int index);
    void redraw();
    void add();

    AdminScope &m_scope;
    ui::TextBinder *m_texts;
    QTabBar *m_tabs;
    QStackedWidget *m_stack;
    ClassesTab *m_classesTab;
    SubjectsTab *m_subjectsTab = nullptr;
    ui::FloatingActionButton *m_addButton;
};

} // namespace orvella::features::admin::classes
