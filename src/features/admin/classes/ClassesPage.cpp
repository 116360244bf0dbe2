#include "ClassesPage.h"

#include "ClassesIcons.h"
#include "ClassesTab.h"
#include "ClassesTexts.h"
#include "SubjectsTab.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/state/SchoolContext.h"
#include "features/admin/AdminTexts.h"
#include "features/admin/EditModeProvider.h"
#include "ui/Icons.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace orvella::features::admin::classes {

namespace {

enum Tab { ClassesIndex, SubjectsIndex };
constexpr int addButtonMargin = 16;

} // namespace

ClassesPage::ClassesPage(AdminScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_texts(new ui::TextBinder(*scope.app.localeProvider, this)),
      m_tabs(new QTabBar(this)), m_stack(new QStackedWidget(this)),
      m_classesTab(new ClassesTab(scope, m_stack)), m_addButton(new QPushButton(this))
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
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("classesTitle"));
    ui::Theme::setTextRole(title, "title");
    m_texts->bind(title, admin::texts::titleClasses);

    m_tabs->setObjectName(QStringLiteral("classesTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    m_tabs->addTab(ui::Icons::icon(ui::IconName::Class), QString());
    m_tabs->addTab(classesIcon(ClassesIcon::Subject), QString());
    m_texts->onChange([this] {
        m_tabs->setTabText(ClassesIndex, m_texts->text(texts::tabClasses));
        m_tabs->setTabText(SubjectsIndex, m_texts->text(texts::tabSubjects));
    });
    m_stack->addWidget(m_classesTab);

    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setProperty("variant", QStringLiteral("primary"));
    m_addButton->setIcon(classesIcon(ClassesIcon::Add, ui::Theme::onPrimary));
    m_addButton->setIconSize(QSize(20, 20));
    m_addButton->setMinimumHeight(48);
    m_addButton->setCursor(Qt::PointingHandCursor);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QVBoxLayout;
    header->setContentsMargins(16, 12, 16, 0);
    header->addWidget(title);
    layout->addLayout(header);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, &ClassesPage::showTab);
    connect(m_addButton, &QPushButton::clicked, this, &ClassesPage::add);
    m_addButton->raise();
}

void ClassesPage::showTab(int index)
{
    if (index == SubjectsIndex && !m_subjectsTab) {
        m_subjectsTab = new SubjectsTab(m_scope, m_stack);
        m_stack->addWidget(m_subjectsTab);
    }
    m_stack->setCurrentWidget(index == SubjectsIndex ? static_cast<QWidget *>(m_subjectsTab) : m_classesTab);
    redraw();
}

void ClassesPage::redraw()
{
    const bool editMode = m_scope.editMode.isEditMode();
    const core::LocalizedText &label = !editMode                                ? texts::disabledInViewMode
                                       : m_tabs->currentIndex() == ClassesIndex ? texts::addNewClass
                                                                                : texts::addNewSubjectFab;
    m_addButton->setText(m_texts->text(label));
    m_addButton->setEnabled(editMode);
    placeAddButton();
}

void ClassesPage::add()
{
    if (m_tabs->currentIndex() == ClassesIndex)
        m_classesTab->openAddDialog();
    else if (m_subjectsTab)
        m_subjectsTab->openAddDialog();
}

void ClassesPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

void ClassesPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeAddButton();
}

void ClassesPage::placeAddButton()
{
    // Floats over the lists at the bottom corner on the reading direction's end.
    m_addButton->adjustSize();
    const QSize size = m_addButton->sizeHint().expandedTo(QSize(0, m_addButton->minimumHeight()));
    const int x =
        layoutDirection() == Qt::RightToLeft ? addButtonMargin : width() - size.width() - addButtonMargin;
    m_addButton->setGeometry(x, height() - size.height() - addButtonMargin, size.width(), size.height());
    m_addButton->raise();
}

} // namespace orvella::features::admin::classes
