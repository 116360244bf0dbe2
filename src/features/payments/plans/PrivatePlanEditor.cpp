#include "PrivatePlanEditor.h"

namespace orvella::features::payments::plans {

PrivatePlanEditor::PrivatePlanEditor(PaymentContext &, PaymentStudent, StudentPaymentDetails, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("privatePlanEditor"));
}

} // namespace orvella::features::payments::plans
