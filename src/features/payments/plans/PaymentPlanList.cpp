#include "PaymentPlanList.h"

namespace orvella::features::payments::plans {

PaymentPlanList::PaymentPlanList(PaymentContext &, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaymentPlanList"));
}

} // namespace orvella::features::payments::plans
