#include "PaymentReportsView.h"

namespace orvella::features::payments::reports {

PaymentReportsView::PaymentReportsView(PaymentContext &, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaymentReportsView"));
}

} // namespace orvella::features::payments::reports
