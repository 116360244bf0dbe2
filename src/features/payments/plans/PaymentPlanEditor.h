#pragma once

#include "PlanPage.h"
#include "core/async/Guard.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;

namespace orvella::features::payments::plans {

// The full page that creates a class-wide plan (no plan given) or changes one. A class belongs
// to at most one plan: classes that other plans use are not offered. Until every other plan has
// been read, no class can be chosen and nothing saved, or a class could end up in two plans.
class PaymentPlanEditor : public PlanPage {
    Q_OBJECT
public:
    explicit PaymentPlanEditor(PaymentContext &context, std::optional<PaymentPlan> plan,
                               QWidget *parent = nullptr);

    // True while the classes and the other plans are read.
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    QPushButton *selectClassesButton() const { return m_selectClasses; }
    QPushButton *retryButton() const { return m_retry; }
    QLabel *plansError() const { return m_plansErrorLabel; }
    // Classes marked yes, in the order in which they were first marked.
    QStringList markedClassIds() const;
    // The classes that "Select Classes" offers, in the order of the class list.
    QList<PaymentClass> availableClasses() const;

    // Opens "Select Classes"; each tick marks its class at once.
    void openClassDialog();
    // Validates, then saves once, however often it is asked while saving.
    void save();
    // Reads the classes and all plans again.
    void reload();

private:
    QCoro::Task<> load();
    QCoro::Task<> store(PaymentPlan plan, bool create);
    void mark(const QString &classId, bool yes);
    void redraw();

    std::optional<PaymentPlan> m_plan;
    QLabel *m_plansErrorLabel;
    QPushButton *m_retry;
    QWidget *m_errorBox;
    QPushButton *m_selectClasses;
    // Insertion order is the order of appliedToClassIds.
    QList<std::pair<QString, bool>> m_marks;
    QList<PaymentClass> m_classes;
    QSet<QString> m_usedByOthers;
    std::optional<QString> m_plansFailure;
    bool m_loading = false;
    bool m_saving = false;
    core::async::Generation m_loads;
};

} // namespace orvella::features::payments::plans
