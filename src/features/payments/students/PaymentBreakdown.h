#pragma once

#include "features/payments/PaymentRecords.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <functional>

class QWidget;

namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::payments::students {

// The cards of a student's plan: the heading (with the private plan's chip), the summary of what
// is due, paid and left, and one card per installment in the plan's order. Every figure and state
// comes from the payment rules. `record` is called with the installment's index (from 0) when its
// "Record Payment" button is pressed; only installments not yet paid have one.
QList<QWidget *> breakdownCards(const PaymentStudent &student, const StudentPaymentDetails &details,
                                const QDateTime &now, const ui::TextBinder &texts, const QLocale &dateLocale,
                                const std::function<void(int installment)> &record);

// "1,500 USD": every amount of the payment pages.
QString moneyText(double amount, const QString &currency);

} // namespace orvella::features::payments::students
