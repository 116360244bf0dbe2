#include "StudentPaymentsView.h"

namespace orvella::features::payments::students {

StudentPaymentsView::StudentPaymentsView(PaymentContext &, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StudentPaymentsView"));
}

} // namespace orvella::features::payments::students
