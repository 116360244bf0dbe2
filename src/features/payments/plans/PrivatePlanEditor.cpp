#include "PrivatePlanEditor.h"

#include "PlanForm.h"
#include "PlanTexts.h"
#include "cloud/Clock.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolContext.h"
#include "features/AppContext.h"
#include "ui/AsyncContent.h"
#include "ui/BusyButton.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"

#include <QLineEdit>

namespace orvella::features::payments::plans {

PrivatePlanEditor::PrivatePlanEditor(PaymentContext &context, PaymentStudent student,
                                     StudentPaymentDetails details, QWidget *parent)
    : PlanPage(context, texts::privatePlanTitle, texts::savePrivatePlan, parent),
      m_student(std::move(student))
{
    setObjectName(QStringLiteral("privatePlanEditor"));
    m_form->setDetailsTitle(
        [this] { return m_texts->text(texts::planFor).arg(m_texts->isolate(m_student.studentName)); });
    // A first private plan starts as a copy of the class plan.
    if (details.plan) {
        m_form->load(*details.plan);
    } else {
        m_shownDefault = defaultName();
        m_form->nameField()->setText(m_shownDefault);
    }
    connect(m_save, &QPushButton::clicked, this, &PrivatePlanEditor::save);
    m_texts->onChange([this] { redraw(); });
}

QString PrivatePlanEditor::defaultName() const
{
    // The name goes into the stored plan as it stands: no direction marks around it.
    return m_texts->text(texts::defaultPrivateName).arg(m_student.studentName);
}

void PrivatePlanEditor::redraw()
{
    // The default follows the language until the user types a name of their own.
    if (!m_shownDefault.isEmpty() && m_form->nameField()->text() == m_shownDefault) {
        m_shownDefault = defaultName();
        m_form->nameField()->setText(m_shownDefault);
    }
    // Nothing to load: the form shows from the start.
    m_content->showContent();
    // setBusy(false) also enables the button, so it runs only on a change of state.
    if (m_save->isBusy() != m_saving)
        m_save->setBusy(m_saving);
    m_form->setEnabled(!m_saving);
}

void PrivatePlanEditor::save()
{
    if (m_saving)
        return;
    if (!m_form->validate())
        return;
    PaymentPlan plan = m_form->plan();
    plan.id = model::studentOverrideDocumentId;
    plan.schoolId = m_context.scope.schoolContext.schoolId().value_or(QString());
    plan.appliedToClassIds.clear();
    // A replaced private plan is a new plan: it carries the moment it was saved.
    plan.createdAt = m_context.scope.app.clock->nowDateTime();
    m_saving = true;
    redraw();
    core::async::startDetached(store(std::move(plan)), QStringLiteral("PrivatePlanEditor"));
}

QCoro::Task<> PrivatePlanEditor::store(PaymentPlan plan)
{
    const core::async::Guard guard(this);
    auto writing = m_context.service.savePrivatePlan(m_student.id, plan);
    auto saving = awaitSave(std::move(writing), texts::privatePlanSaved);
    const bool stored = co_await std::move(saving);
    if (!guard)
        co_return;
    m_saving = false;
    if (!stored) {
        redraw();
        co_return;
    }
    Q_EMIT saved();
    close();
}

} // namespace orvella::features::payments::plans
