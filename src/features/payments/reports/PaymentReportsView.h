#pragma once

#include "features/payments/PaymentContext.h"

#include <QWidget>
#include <optional>

namespace orvella::features::payments::reports {

// Placeholder until the view is built on its own branch.
class PaymentReportsView : public QWidget {
    Q_OBJECT
public:
    explicit PaymentReportsView(PaymentContext &context, QWidget *parent = nullptr);
};

} // namespace orvella::features::payments::reports
