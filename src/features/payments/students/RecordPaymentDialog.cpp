/*
 * Asks for an amount, an optional note and a day, and stores them as one payment through the
 * payment service. The constructor fills the form from the target and wires the primary button to
 * save, which takes the field values as they stand when it is pressed. A failed save shows a
 * message and leaves the form open for another try; a successful one emits recorded and then lets
 * the form close.
 */
#include "RecordPaymentDialog.h"

#include "StudentPaymentTexts.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "features/payments/PaymentService.h"
#include "features/payments/PaymentsTexts.h"
#include "ui/AmountField.h"
#include "ui/DatePicker.h"
#include "ui/Icons.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>

namespace orvella::features::payments::students {

namespace {

// Earliest day the picker offers; the latest is the day the dialog opened.
const QDate firstPaymentDay(2020, 1, 1);

// Returns the message to show, or null when the amount is acceptable. Commas are dropped before
// parsing, so "1,500" is read as 1500, while "0", "-5" and "abc" get the message for an invalid
// amount.
const core::LocalizedText *checkAmount(const QString &text)
{
    if (text.trimmed().isEmpty())
        return &texts::enterAmount;
    QString digits = text;
    digits.remove(QLatin1Char(','));
    bool ok = false;
    const double amount = digits.toDouble(&ok);
    // Written as a negation so that a NaN, which compares false with everything, is refused too.
    if (!ok || !(amount > 0))
        return &texts::validAmount;
    return nullptr;
}

} // namespace

RecordPaymentDialog::RecordPaymentDialog(const PaymentService &service, core::LocaleProvider &locale,
                                         Target target, const QDateTime &now, QWidget *parent)
    : ui::FormDialog(locale, parent), m_service(service), m_target(std::move(target)), m_now(now),
      m_paymentDate(now), m_amount(new ui::AmountField), m_notes(new QPlainTextEdit), m_date(new QPushButton)
{
    setObjectName(QStringLiteral("recordPaymentDialog"));
    setTitle(texts::recordTitle);

    m_amount->setObjectName(QStringLiteral("amountPaidField"));
    m_amount->setInputMethodHints(Qt::ImhDigitsOnly);
    // Offers the whole remainder. An installment paid in full or beyond starts at 0, which
    // checkAmount refuses until an amount is entered.
    m_amount->setText(ui::amountFormat(m_target.remaining > 0 ? m_target.remaining : 0));
    addTextField(m_amount, &texts::amountField, nullptr, checkAmount);

    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setTabChangesFocus(true);
    const QFontMetrics metrics(m_notes->font());
    // Room for two lines of text, the document's margin above and below, and a little for the
    // frame.
    m_notes->setFixedHeight(2 * metrics.lineSpacing() + 2 * int(m_notes->document()->documentMargin()) + 6);
    addWidget(m_notes, &texts::notesField);

    m_date->setObjectName(QStringLiteral("paymentDateButton"));
    m_date->setIcon(ui::Icons::icon(ui::IconName::Calendar));
    // Otherwise Enter in the dialog could open the date picker instead of pressing the primary
    // button.
    m_date->setAutoDefault(false);
    connect(m_date, &QPushButton::clicked, this, &RecordPaymentDialog::pickDate);
    addWidget(m_date, &texts::paymentDate);

    QLabel *note = addText([this] { return texts().text(texts::remindersCleared); });
    note->setObjectName(QStringLiteral("remindersNote"));
    ui::Theme::setTextRole(note, "muted");

    addCancelButton(texts::cancel);
    QPushButton *save = setPrimaryButton("savePaymentButton", texts::savePayment, [this] {
        return this->save(m_notes->toPlainText(), m_paymentDate, m_amount->amountValue());
    });
    save->setProperty("variant", QStringLiteral("amber"));
    // The month's name follows the language, so the button's text is made again on a change.
    texts().onChange([this] { drawDate(); });
}

void RecordPaymentDialog::drawDate()
{
    const QLocale dates = texts().locale().localizations().formattingLocale();
    m_date->setText(texts().isolate(dates.toString(m_paymentDate.date(), QStringLiteral("d MMMM yy"))));
}

void RecordPaymentDialog::pickDate()
{
    // The date went to save when the button was pressed; changing it now would show a day that is
    // not the one being stored.
    if (isBusy())
        return;
    const QLocale dates = texts().locale().localizations().formattingLocale();
    // Empty when the picker is dismissed, and the earlier date then stays. A dialog opened on the
    // 10th at 14:30 turns a pick of the 8th into the 8th at 14:30.
    const std::optional<QDate> picked =
        ui::DatePicker::pick(this, m_paymentDate.date(), firstPaymentDay, m_now.date(), dates);
    if (!picked)
        return;
    // The time of day stays that of the opening, so a day picked is never after the present moment.
    m_paymentDate = QDateTime(*picked, m_now.time(), m_now.timeZone());
    drawDate();
}

QCoro::Task<ui::FormDialog::Outcome> RecordPaymentDialog::save(QString notes, QDateTime paymentDate,
                                                               double amount)
{
    const core::async::Guard guard(this);
    // A copy held by the coroutine itself, since the dialog may be destroyed while the service is
    // still working.
    const Target target = m_target;
    const core::LocaleProvider &locale = texts().locale();
    QString failure;
    PaymentTransaction transaction;
    try {
        auto recording = m_service.recordPayment(target.currency, target.installment.dueDate, notes,
                                                 paymentDate, target.student.id, amount);
        transaction = co_await std::move(recording);
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    // Past this point members are used again, so a dialog that is gone ends the coroutine here,
    // with neither a message nor a signal.
    if (!guard)
        co_return Outcome::Stay;
    if (!failure.isEmpty()) {
        core::log::line(QStringLiteral("RecordPaymentDialog: Error recording payment: ") + failure);
        // Over the page, where every message of the section shows; the dialog stays open above it.
        ui::showMessage(parentWidget() ? parentWidget() : this,
                        texts().text(payments::texts::error).arg(failure), ui::MessageKind::Failure);
        co_return Outcome::Stay;
    }
    // Emitted before the outcome is returned, so listeners run while the dialog still exists.
    Q_EMIT recorded(transaction);
    co_return Outcome::Close;
}

} // namespace orvella::features::payments::students
