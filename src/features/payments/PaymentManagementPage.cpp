/*
 * Builds the payments section from two nested stacks: an outer one that swaps the tabbed frame
 * with full pages, and an inner one that holds the contents of the tabs. A tab change runs through
 * showTab, which picks a view or makes it first, and then through redraw, which settles whether
 * the add button shows. Editors reach the outer stack through the callback in the shared context.
 * When such a page is destroyed, the topmost page left is shown again.
 */
#include "PaymentManagementPage.h"

#include "PaymentContext.h"
#include "PaymentsTexts.h"
#include "cloud/DocumentStore.h"
#include "core/state/SchoolContext.h"
#include "features/AppContext.h"
#include "features/admin/EditModeProvider.h"
#include "plans/PaymentPlanEditor.h"
#include "plans/PaymentPlanList.h"
#include "reports/PaymentReportsView.h"
#include "students/StudentPaymentsView.h"
#include "ui/FloatingActionButton.h"
#include "ui/Icons.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace orvella::features::payments {

// Members are initialised in the order the header declares them, so each parent exists before its
// children: the outer stack, then the frame, then the tab bar and the tab stack.
PaymentManagementPage::PaymentManagementPage(admin::AdminScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope),
      m_context(std::make_unique<PaymentContext>(PaymentContext{
          scope,
          PaymentService(*scope.app.store, *scope.app.auth, scope.schoolContext, scope.app.clock),
          {},
      })),
      m_texts(new ui::TextBinder(*scope.app.localeProvider, this)), m_pages(new QStackedWidget(this)),
      m_frame(new QWidget(m_pages)), m_tabs(new QTabBar(m_frame)), m_tabStack(new QStackedWidget(m_frame))
{
    setObjectName(QStringLiteral("paymentManagementPage"));
    // The context was built with an empty callback; it is filled here, before the first view
    // receives the context.
    m_context->openFullPage = [this](QWidget *page) { openFullPage(page); };

    auto *heading = new QLabel(m_frame);
    heading->setObjectName(QStringLiteral("paymentsTitle"));
    ui::Theme::setTextRole(heading, "title");
    heading->setContentsMargins(16, 12, 16, 8);
    m_texts->bind(heading, texts::title);

    m_tabs->setObjectName(QStringLiteral("paymentTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    // The order must match the Tab enum, since labels, showTab and redraw address tabs by index.
    // The labels stay empty until the text callback below sets them.
    m_tabs->addTab(ui::Icons::icon(ui::IconName::Payment), QString());
    m_tabs->addTab(ui::Icons::icon(ui::IconName::Person), QString());
    m_tabs->addTab(ui::Icons::icon(ui::IconName::Print), QString());

    m_planList = new plans::PaymentPlanList(*m_context, m_tabStack);
    m_tabStack->addWidget(m_planList);

    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(heading);
    frameLayout->addWidget(m_tabs);
    frameLayout->addWidget(m_tabStack, 1);

    // Floats over the frame, not the tab stack: the stack raises the page it shows above its other
    // children.
    m_addPlan = new ui::FloatingActionButton(m_frame);
    m_addPlan->setObjectName(QStringLiteral("addClassPlanButton"));
    m_addPlan->setIcon(ui::Icons::icon(ui::IconName::Add, QColor(Qt::white)));
    connect(m_addPlan, &QPushButton::clicked, this,
            [this] { openFullPage(new plans::PaymentPlanEditor(*m_context, std::nullopt)); });

    m_texts->onChange([this] {
        m_tabs->setTabText(PlansIndex, m_texts->text(texts::tabPlans));
        m_tabs->setTabText(StudentsIndex, m_texts->text(texts::tabStudents));
        m_tabs->setTabText(ReportsIndex, m_texts->text(texts::tabReports));
        m_addPlan->setLabel(m_texts->text(texts::addClassPlan));
    });

    m_pages->addWidget(m_frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // Connected after the tabs are added, so that the bar's own first selection does not run
    // showTab. The plan list is already current as the first widget of its stack, and the button
    // gets its first state from the redraw call below.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        showTab(index);
        redraw();
    });
    connect(&scope.editMode, &admin::EditModeProvider::changed, this, &PaymentManagementPage::redraw);
    redraw();
}

// Defined here because the header only declares PaymentContext, and unique_ptr needs the complete
// type to delete it.
PaymentManagementPage::~PaymentManagementPage() = default;

// Goes through the tab bar, so its signal does the switching; choosing the tab that is already
// current does nothing.
void PaymentManagementPage::selectTab(Tab tab)
{
    m_tabs->setCurrentIndex(tab);
}

QWidget *PaymentManagementPage::fullPage() const
{
    return m_pages->currentWidget() == m_frame ? nullptr : m_pages->currentWidget();
}

void PaymentManagementPage::showTab(int index)
{
    // The other tabs are made when first chosen, so that opening the section reads only the plans.
    if (index == StudentsIndex) {
        if (!m_studentsView) {
            m_studentsView = new students::StudentPaymentsView(*m_context, m_tabStack);
            m_tabStack->addWidget(m_studentsView);
        }
        m_tabStack->setCurrentWidget(m_studentsView);
    } else if (index == ReportsIndex) {
        if (!m_reportsView) {
            m_reportsView = new reports::PaymentReportsView(*m_context, m_tabStack);
            m_tabStack->addWidget(m_reportsView);
        }
        m_tabStack->setCurrentWidget(m_reportsView);
    } else {
        m_tabStack->setCurrentWidget(m_planList);
    }
}

void PaymentManagementPage::redraw()
{
    m_addPlan->setVisible(m_tabs->currentIndex() == PlansIndex && m_scope.editMode.isEditMode());
}

void PaymentManagementPage::openFullPage(QWidget *page)
{
    // The page closes by deleting itself; the tabs come back with whatever they held.
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // With the frame and one editor the count falls from 2 to 1, so index 0, the frame, returns. A
    // page opened over another page leaves a count of 2, so index 1 shows the earlier page.
    connect(page, &QObject::destroyed, this, [this] {
        // The stack lets go of the page only once it is gone: show the topmost page left then.
        QMetaObject::invokeMethod(
            this, [this] { m_pages->setCurrentIndex(m_pages->count() - 1); }, Qt::QueuedConnection);
    });
}

} // namespace orvella::features::payments
