#pragma once

#include "features/payments/PaymentContext.h"

#include <QWidget>
#include <optional>

namespace orvella::features::payments::plans {

// Placeholder until the view is built on its own branch.
class PaymentPlanList : public QWidget {
    Q_OBJECT
public:
    explicit PaymentPlanList(PaymentContext &context, QWidget *parent = nullptr);
};

} // namespace orvella::features::payments::plans
