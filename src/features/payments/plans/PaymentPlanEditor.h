#pragma once

#include "features/payments/PaymentContext.h"

#include <QWidget>
#include <optional>

namespace orvella::features::payments::plans {

// Placeholder until the view is built on its own branch.
class PaymentPlanEditor : public QWidget {
    Q_OBJECT
public:
    explicit PaymentPlanEditor(PaymentContext &context, std::optional<PaymentPlan> plan,
                               QWidget *parent = nullptr);
};

} // namespace orvella::features::payments::plans
