#pragma once

#include "features/payments/PaymentContext.h"

#include <QWidget>

namespace orvella::features::payments::plans {

// Placeholder until the editor is built on its own branch. Emits saved() after a successful save,
// then closes (deletes itself).
class PrivatePlanEditor : public QWidget {
    Q_OBJECT
public:
    PrivatePlanEditor(PaymentContext &context, PaymentStudent student, StudentPaymentDetails details,
                      QWidget *parent = nullptr);

Q_SIGNALS:
    void saved();
};

} // namespace orvella::features::payments::plans
