#pragma once

#include "PlanPage.h"

#include <QCoro/QCoroTask>

namespace orvella::features::payments::plans {

// The full page that gives one student a private plan, which replaces the class plan for that
// student. It starts from the plan the student has now, private or the class's; without one, the
// name is "{student}'s Plan" in the current language until the user types another. Emits saved()
// after a successful save, then closes (deletes itself).
class PrivatePlanEditor : public PlanPage {
    Q_OBJECT
public:
    PrivatePlanEditor(PaymentContext &context, PaymentStudent student, StudentPaymentDetails details,
                      QWidget *parent = nullptr);

    bool isSaving() const { return m_saving; }
    // Validates, then saves once, however often it is asked while saving.
    void save();

Q_SIGNALS:
    void saved();

private:
    QCoro::Task<> store(PaymentPlan plan);
    QString defaultName() const;
    void redraw();

    PaymentStudent m_student;
    // The default name as last written into the field; empty once a starting plan gave the name.
    QString m_shownDefault;
    bool m_saving = false;
};

} // namespace orvella::features::payments::plans
