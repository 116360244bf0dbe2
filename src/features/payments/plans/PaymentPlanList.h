#pragma once

#include "cloud/ListenerRegistration.h"
#include "features/payments/PaymentContext.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

namespace orvella::ui {
class AsyncContent;
class CardColumn;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::payments::plans {

// The "Payment Plans" tab: the school's class-wide plans, newest first, live. Editing and deleting
// need edit mode; the list is redrawn when it changes.
class PaymentPlanList : public QWidget {
    Q_OBJECT
public:
    explicit PaymentPlanList(PaymentContext &context, QWidget *parent = nullptr);
    ~PaymentPlanList() override;

    ui::AsyncContent *content() const { return m_content; }
    // One card per plan, in the order shown.
    QList<QWidget *> cards() const;

    void openEditor(const PaymentPlan &plan);
    // Asks first; the dialog closes before the plan is deleted.
    void askDelete(const PaymentPlan &plan);

private:
    void received(QList<PaymentPlan> plans);
    void failed(const QString &error);
    void rebuildCards();
    void redraw();
    QCoro::Task<> removePlan(PaymentPlan plan);

    PaymentContext &m_context;
    ui::TextBinder *m_texts;
    ui::AsyncContent *m_content;
    ui::CardColumn *m_column;
    std::optional<QList<PaymentPlan>> m_plans;
    std::optional<QString> m_error;
    // Last member: its callbacks reach every other one.
    cloud::ListenerRegistration m_listener;
};

} // namespace orvella::features::payments::plans
