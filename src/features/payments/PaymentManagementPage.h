#pragma once

#include "features/admin/AdminScope.h"

#include <QWidget>
#include <memory>

class QStackedWidget;
class QTabBar;

namespace orvella::ui {
class FloatingActionButton;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::payments {

namespace plans {
class PaymentPlanList;
}
namespace reports {
class PaymentReportsView;
}
namespace students {
class StudentPaymentsView;
}
struct PaymentContext;

// The "Payments" section: plans, student payments and reports on three tabs, and the button that
// creates a class-wide plan (first tab, edit mode only). Editors open as full pages over the tabs
// and return to them when they close.
class PaymentManagementPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { PlansIndex, StudentsIndex, ReportsIndex };

    explicit PaymentManagementPage(admin::AdminScope &scope, QWidget *parent = nullptr);
    ~PaymentManagementPage() override;

    void selectTab(Tab tab);
    plans::PaymentPlanList *planList() const { return m_planList; }
    // Made when their tab is first chosen: null until then.
    students::StudentPaymentsView *studentsView() const { return m_studentsView; }
    reports::PaymentReportsView *reportsView() const { return m_reportsView; }
    // The full page shown over the tabs, if any.
    QWidget *fullPage() const;

private:
    void openFullPage(QWidget *page);
    void showTab(int index);
    void redraw();

    admin::AdminScope &m_scope;
    std::unique_ptr<PaymentContext> m_context;
    ui::TextBinder *m_texts;
    QStackedWidget *m_pages;
    QWidget *m_frame;
    QTabBar *m_tabs;
    QStackedWidget *m_tabStack;
    ui::FloatingActionButton *m_addPlan;
    plans::PaymentPlanList *m_planList;
    students::StudentPaymentsView *m_studentsView = nullptr;
    reports::PaymentReportsView *m_reportsView = nullptr;
};

} // namespace orvella::features::payments
