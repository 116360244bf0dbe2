/*
 * Puts two tabs over a stack of pages, with one add button that serves both. Choosing a tab
 * switches the stack and redraws the button; a change of edit mode or language redraws it too. A
 * click on the button is forwarded to the add dialog of the tab on show. The classes tab is built
 * with the page, the subjects tab on first use.
 */
#include "ClassesPage.h"

#include "ClassesTab.h"
#include "ClassesTexts.h"
#include "SubjectsTab.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/state/SchoolContext.h"
#include "features/admin/EditModeProvider.h"
#include "ui/FloatingActionButton.h"
#include "ui/Icons.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace orvella::features::admin::classes {

namespace {

// The values are tab bar indexes and must match the order of the addTab calls in build().
enum Tab { ClassesIndex, SubjectsIndex };

} // namespace

// The stack is the parent of the classes tab, so m_stack must stay declared before m_classesTab in
// the class.
ClassesPage::ClassesPage(AdminScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_texts(new ui::TextBinder(*scope.app.localeProvider, this)),
      m_tabs(new QTabBar(this)), m_stack(new QStackedWidget(this)),
      m_classesTab(new ClassesTab(scope, m_stack)), m_addButton(new ui::FloatingActionButton(this))
{
    setObjectName(QStringLiteral("classesPage"));
    if (const std::optional<QString> schoolId = scope.schoolContext.schoolId())
        core::log::line(QStringLiteral("ClassesPage: Initialized with School ID: ") + *schoolId);
    build();
    connect(&scope.editMode, &EditModeProvider::changed, this, &ClassesPage::redraw);
    m_texts->onChange([this] { redraw(); });
}

ClassesPage::~ClassesPage() = default;

void ClassesPage::build()
{
    m_tabs->setObjectName(QStringLiteral("classesTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    m_tabs->addTab(ui::Icons::icon(ui::IconName::Class), QString());
    m_tabs->addTab(ui::Icons::icon(ui::IconName::Subject), QString());
    m_texts->onChange([this] {
        m_tabs->setTabText(ClassesIndex, m_texts->text(texts::tabClasses));
        m_tabs->setTabText(SubjectsIndex, m_texts->text(texts::tabSubjects));
    });
    m_stack->addWidget(m_classesTab);

    m_addButton->setObjectName(QStringLiteral("addButton"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);

    // Connected after the tabs were added, because the first addTab already emits currentChanged.
    // No switch is needed then: the classes tab is the first page of the stack and so the current
    // one.
    connect(m_tabs, &QTabBar::currentChanged, this, &ClassesPage::showTab);
    connect(m_addButton, &QPushButton::clicked, this, &ClassesPage::add);
}

QPushButton *ClassesPage::addButton() const
{
    return m_addButton;
}

void ClassesPage::showTab(int index)
{
    // Made once and kept, so returning to the tab finds the same widget.
    if (index == SubjectsIndex && !m_subjectsTab) {
        m_subjectsTab = new SubjectsTab(m_scope, m_stack);
        m_stack->addWidget(m_subjectsTab);
    }
    // The cast gives both branches the common type QWidget, as the two tab classes are unrelated
    // pointers.
    m_stack->setCurrentWidget(index == SubjectsIndex ? static_cast<QWidget *>(m_subjectsTab) : m_classesTab);
    redraw();
}

// View mode wins over the tab: the button is disabled, muted and says why. Only in edit mode does
// the label depend on the tab.
void ClassesPage::redraw()
{
    const bool editMode = m_scope.editMode.isEditMode();
    const core::LocalizedText &label = !editMode                                ? texts::disabledInViewMode
                                       : m_tabs->currentIndex() == ClassesIndex ? texts::addNewClass
                                                                                : texts::addNewSubjectFab;
    m_addButton->setEnabled(editMode);
    m_addButton->setMuted(!editMode);
    m_addButton->setLabel(m_texts->text(label));
}

// The subjects tab exists by the time its index is current, since showTab() makes it; the test
// covers the pointer being null until then.
void ClassesPage::add()
{
    if (m_tabs->currentIndex() == ClassesIndex)
        m_classesTab->openAddDialog();
    else if (m_subjectsTab)
        m_subjectsTab->openAddDialog();
}

} // namespace orvella::features::admin::classes
