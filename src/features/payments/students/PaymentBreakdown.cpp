/*
 * Builds the widgets that show one student's payment plan: a heading, a summary of the whole plan,
 * and a card for each installment with its state and amounts. breakdownCards is the entry point
 * and the other functions make its parts; none keeps state, so a change in the payments means
 * building the list again. The figures and states come from the payment rules, worked out from the
 * plan and the payments by due date. details.plan has to be set, as it is dereferenced without a
 * test.
 */
#include "PaymentBreakdown.h"

#include "StudentPaymentTexts.h"
#include "core/l10n/LocaleProvider.h"
#include "features/payments/PaymentRules.h"
#include "features/payments/PaymentsTexts.h"
#include "ui/AmountField.h"
#include "ui/Card.h"
#include "ui/Chip.h"
#include "ui/LayoutAlignment.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvella::features::payments::students {

namespace {

// Plain text is forced because QLabel would otherwise guess the format and could render a name
// containing tags as rich text. A null role leaves the label's default look.
QLabel *label(const QString &text, QWidget *parent, const char *role = nullptr, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    ui::alignWithLayout(label);
    if (role)
        ui::Theme::setTextRole(label, role);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// The tone is stored as a dynamic property. heading passes an empty tone and marks its chip as
// selected instead.
ui::Chip *chip(const QString &text, const char *tone, QWidget *parent)
{
    auto *chip = new ui::Chip(text, parent);
    chip->setProperty("tone", QString::fromLatin1(tone));
    return chip;
}

QWidget *heading(const PaymentStudent &student, const StudentPaymentDetails &details, const ui::TextBinder &t)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("planHeading"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both names go into one arg call: with two chained calls, a plan named "A %2" would have the
    // student's name put inside it.
    auto *title =
        label(t(texts::planHeading).arg(t.isolate(details.plan->planName), t.isolate(student.studentName)),
              row, "heading");
    title->setObjectName(QStringLiteral("planHeadingText"));
    layout->addWidget(title, 1);
    if (details.isOverride) {
        ui::Chip *privateChip = chip(t(texts::privatePlan), "", row);
        privateChip->setObjectName(QStringLiteral("privatePlanChip"));
        privateChip->setSelected(true);
        layout->addWidget(privateChip);
    }
    return row;
}

// Lays out three columns, captions in row 0 and figures in row 1. The loop's count of 3 and the
// test for index 2 both depend on the balance being the last entry of columns.
QWidget *summary(const StudentPaymentDetails &details, const ui::TextBinder &t)
{
    const PaymentPlan &plan = *details.plan;
    const double balance = balanceOf(plan, details.paidByDueDate);
    struct Column {
        const core::LocalizedText *caption;
        double amount;
        const char *name;
    };
    const Column columns[] = {
        {&texts::totalDue, plan.totalAmount, "totalDue"},
        {&texts::totalPaid, totalPaid(details.paidByDueDate), "totalPaid"},
        {&texts::balance, balance, "summaryBalance"},
    };
    auto *card = new ui::Card;
    card->setObjectName(QStringLiteral("summaryCard"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    for (int i = 0; i < 3; ++i) {
        const Column &column = columns[i];
        grid->addWidget(label(t(*column.caption), card, "muted"), 0, i);
        const bool isBalance = i == 2;
        // Only the balance is bold and coloured. A balance of 50 takes the "error" role; 0, or -20
        // after an overpayment, takes "success".
        QLabel *figure = label(t.isolate(moneyText(column.amount, plan.currency)), card,
                               isBalance ? (balance > 0 ? "error" : "success") : nullptr, isBalance);
        figure->setObjectName(QString::fromLatin1(column.name));
        grid->addWidget(figure, 1, i);
        grid->setColumnStretch(i, 1);
    }
    card->body()->addLayout(grid);
    return card;
}

// index counts from 0 and is what record receives, while people see it from 1: index 0 gives the
// card "installmentCard1", the number 1 in the title and a call of record(0).
QWidget *installmentCard(int index, const Installment &installment, const StudentPaymentDetails &details,
                         const QDateTime &now, const ui::TextBinder &t, const QLocale &dateLocale,
                         const std::function<void(int)> &record)
{
    const QString &currency = details.plan->currency;
    const InstallmentState state = installmentState(installment, details.paidByDueDate, now);
    auto *card = new ui::Card;
    card->setObjectName(QStringLiteral("installmentCard%1").arg(index + 1));
    // An open installment gets an empty tone and, further down, no chip; only paid and overdue
    // ones are marked.
    card->setProperty("tone", state == InstallmentState::paid      ? QStringLiteral("paid")
                              : state == InstallmentState::overdue ? QStringLiteral("overdue")
                                                                   : QString());

    auto *top = new QHBoxLayout;
    // The due date is moved to local time before its day is taken: 22:00 UTC on the 4th reads as
    // the 5th at UTC+3. The date uses dateLocale, the installment number the language's formatting
    // locale.
    const QString due =
        dateLocale.toString(installment.dueDate.toLocalTime().date(), QStringLiteral("d MMM yy"));
    QLabel *title =
        label(t(texts::installmentTitle)
                  .arg(t.isolate(t.locale().localizations().formattingLocale().toString(index + 1)),
                       t.isolate(due)),
              card, nullptr, true);
    title->setObjectName(QStringLiteral("installmentTitle"));
    top->addWidget(title, 1);
    if (state != InstallmentState::open) {
        const bool paid = state == InstallmentState::paid;
        ui::Chip *mark = chip(t(paid ? payments::texts::statusPaid : payments::texts::statusOverdue),
                              paid ? "paid" : "overdue", card);
        mark->setObjectName(QStringLiteral("installmentState"));
        top->addWidget(mark);
    }
    card->body()->addLayout(top);

    auto *bottom = new QHBoxLayout;
    auto *lines = new QGridLayout;
    lines->setHorizontalSpacing(12);
    struct Line {
        const core::LocalizedText *caption;
        double amount;
        const char *name;
    };
    const Line rows[] = {
        {&texts::amountDue, installment.amount, "amountDue"},
        {&texts::amountPaid, paidOn(details.paidByDueDate, installment), "amountPaid"},
        {&texts::balanceLine, remainingOn(details.paidByDueDate, installment), "installmentBalance"},
    };
    for (int i = 0; i < 3; ++i) {
        lines->addWidget(label(t(*rows[i].caption), card), i, 0);
        QLabel *value = label(t.isolate(moneyText(rows[i].amount, currency)), card, nullptr, i == 2);
        value->setObjectName(QString::fromLatin1(rows[i].name));
        lines->addWidget(value, i, 1);
    }
    // Column 2 holds no widget. It takes the spare width, so that captions and amounts stay close
    // together.
    lines->setColumnStretch(2, 1);
    bottom->addLayout(lines, 1);
    // Offered for open and overdue installments alike, so a payment can be recorded before its due
    // date.
    if (state != InstallmentState::paid) {
        auto *button = new QPushButton(t(texts::recordPayment), card);
        button->setObjectName(QStringLiteral("recordPaymentButton"));
        button->setProperty("variant", QStringLiteral("amber"));
        // The lambda copies record, since the reference is only good during this call and the
        // click comes later. With the card as context object, the connection ends when the card is
        // destroyed.
        QObject::connect(button, &QPushButton::clicked, card, [record, index] { record(index); });
        bottom->addWidget(button, 0, Qt::AlignVCenter);
    }
    card->body()->addLayout(bottom);
    return card;
}

} // namespace

// Returns bare text; the callers here isolate the whole of it, so that amount and currency keep
// their order within right-to-left text.
QString moneyText(double amount, const QString &currency)
{
    return ui::amountFormat(amount) + QLatin1Char(' ') + currency;
}

// The widgets come back without a parent, in display order, and the caller has to take ownership
// of them. Four fixed ones come first, so a plan with 3 installments gives 7 widgets and one
// without any gives 4. The same now goes to each card, so all of them are judged at one moment.
QList<QWidget *> breakdownCards(const PaymentStudent &student, const StudentPaymentDetails &details,
                                const QDateTime &now, const ui::TextBinder &t, const QLocale &dateLocale,
                                const std::function<void(int installment)> &record)
{
    QList<QWidget *> cards{heading(student, details, t), summary(details, t)};
    QLabel *breakdownHeading = label(t(texts::breakdown), nullptr, "heading");
    cards.append(breakdownHeading);
    QLabel *rule = label(t(texts::overdueRule), nullptr, "muted");
    rule->setObjectName(QStringLiteral("overdueRule"));
    cards.append(rule);
    const QList<Installment> &installments = details.plan->installments;
    for (int i = 0; i < installments.size(); ++i)
        cards.append(installmentCard(i, installments.at(i), details, now, t, dateLocale, record));
    return cards;
}

} // namespace orvella::features::payments::students
