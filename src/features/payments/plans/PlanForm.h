#pragma once

#include "features/payments/PaymentRecords.h"

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvella::cloud {
class Clock;
}

namespace orvella::ui {
class AmountField;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::payments::plans {

// The part of a plan both editors share: the details card (name, total, currency) and the
// installments card with one amount field and due date per row. With two or more rows the last
// amount is not typed: it always shows what the other rows leave of the total, never below zero.
class PlanForm : public QWidget {
    Q_OBJECT
public:
    // More rows than any school's calendar needs (five years of monthly payments); a larger
    // count is refused with a note, as a negative one changes nothing.
    static constexpr int maxInstallments = 60;

    PlanForm(ui::TextBinder &texts, std::shared_ptr<cloud::Clock> clock, QWidget *parent = nullptr);

    // The details card's title, drawn again on every language change.
    void setDetailsTitle(std::function<QString()> title);
    // Starting values: name, total, currency and the rows of `plan`; the count field shows their number.
    void load(const PaymentPlan &plan);

    // Shows the field errors; true when both required fields are filled.
    bool validate();
    // Name as typed, total, currency and one installment per row; nothing else of a plan.
    PaymentPlan plan() const;

    QLineEdit *nameField() const { return m_name; }
    ui::AmountField *totalField() const { return m_total; }
    QComboBox *currencyBox() const { return m_currency; }
    QLineEdit *countField() const { return m_count; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    ui::AmountField *amountField(int row) const { return m_rows.at(row).amount; }
    QPushButton *dueDateBox(int row) const { return m_rows.at(row).dueDate; }
    QDateTime dueDate(int row) const { return m_installments.at(row).dueDate; }
    // The same-day warning, hidden when no two installments share a day.
    QLabel *sameDayWarning() const { return m_sameDay; }

    // The row count rule, as if `text` had been typed into the count field.
    void countChanged(const QString &text);
    // Asks for the row's due date (2020-01-01 to 2040-01-01); a picked day is its local midnight.
    void pickDueDate(int row);

private:
    struct Row {
        ui::AmountField *amount;
        QLabel *label;
        QPushButton *dueDate;
    };
    void rebuildRows();
    void applyLastInstallmentRule();
    void redraw();

    ui::TextBinder &m_texts;
    std::shared_ptr<cloud::Clock> m_clock;
    std::function<QString()> m_detailsTitle;
    QLabel *m_detailsHeading;
    QLineEdit *m_name;
    QLabel *m_nameError;
    ui::AmountField *m_total;
    QLabel *m_totalError;
    QComboBox *m_currency;
    QLineEdit *m_count;
    QLabel *m_countNote;
    QLabel *m_noRows;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsLayout;
    QLabel *m_overdueNote;
    QLabel *m_sameDay;
    QList<Installment> m_installments;
    QList<Row> m_rows;
    bool m_nameMissing = false;
    bool m_totalMissing = false;
    bool m_countTooLarge = false;
};

} // namespace orvella::features::payments::plans
