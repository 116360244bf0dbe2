#pragma once

#include "features/payments/PaymentRecords.h"
#include "ui/FormDialog.h"

#include <QDateTime>

class QPlainTextEdit;
class QPushButton;

namespace orvella::features::payments {
class PaymentService;
}

namespace orvella::ui {
class AmountField;
}

namespace orvella::features::payments::students {

// Records one payment against one installment. Everything it records against is fixed when it
// opens (the student, the installment's due date exactly as read from the plan, the plan's
// currency), so that choosing another student meanwhile cannot send the payment elsewhere.
class RecordPaymentDialog : public ui::FormDialog {
    Q_OBJECT
public:
    // What the payment is recorded against.
    struct Target {
        PaymentStudent student;
        Installment installment;
        QString currency;
        double remaining = 0;
    };

    // `service` and `locale` must outlive the dialog; `now` is the moment it opens.
    RecordPaymentDialog(const PaymentService &service, core::LocaleProvider &locale, Target target,
                        const QDateTime &now, QWidget *parent);

    const Target &target() const { return m_target; }
    QDateTime paymentDate() const { return m_paymentDate; }
    ui::AmountField *amountField() const { return m_amount; }

Q_SIGNALS:
    // The payment is stored (the dialog then closes).
    void recorded(const PaymentTransaction &transaction);

private:
    void pickDate();
    void drawDate();
    QCoro::Task<Outcome> save(QString notes, QDateTime paymentDate, double amount);

    const PaymentService &m_service;
    Target m_target;
    QDateTime m_now;
    QDateTime m_paymentDate;
    ui::AmountField *m_amount;
    QPlainTextEdit *m_notes;
    QPushButton *m_date;
};

} // namespace orvella::features::payments::students
