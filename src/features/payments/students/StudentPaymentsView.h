#pragma once

#include "features/payments/PaymentContext.h"

#include <QWidget>
#include <optional>

namespace orvella::features::payments::students {

// Placeholder until the view is built on its own branch.
class StudentPaymentsView : public QWidget {
    Q_OBJECT
public:
    explicit StudentPaymentsView(PaymentContext &context, QWidget *parent = nullptr);
};

} // namespace orvella::features::payments::students
