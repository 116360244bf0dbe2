#include "PaymentPlanEditor.h"

namespace orvella::features::payments::plans {

PaymentPlanEditor::PaymentPlanEditor(PaymentContext &, std::optional<PaymentPlan>, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PaymentPlanEditor"));
}

} // namespace orvella::features::payments::plans
