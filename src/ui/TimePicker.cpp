/*
 * Asks for a time of day and hands the answer to a callback. pick() either takes an answer queued
 * by answerNextWith() or opens a dialog that deletes itself on closing. The constructor turns the
 * 24-hour initial time into what the locale shows, and time() turns the fields back into a 24-hour
 * QTime. The presence of m_period is what tells the two clock forms apart afterwards.
 */
#include "TimePicker.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <deque>

namespace orvella::ui {

namespace {

// One queue for the whole process, first in, first out. An entry without a value means
// "cancelled", which differs from an empty queue, where pick() shows the real dialog.
std::deque<std::optional<QTime>> &preparedAnswers()
{
    static std::deque<std::optional<QTime>> answers;
    return answers;
}

// A number field of two digits in the locale's own digits ("07", "٠٧").
class TwoDigitBox : public QSpinBox {
public:
    TwoDigitBox(const QLocale &locale, QWidget *parent) : QSpinBox(parent)
    {
        setLocale(locale);
        // Stepping past either end goes round: 59 minutes up gives 0.
        setWrapping(true);
        setAlignment(Qt::AlignCenter);
        setMinimumWidth(72);
        setMinimumHeight(44);
        QFont big = font();
        big.setPixelSize(22);
        big.setBold(true);
        setFont(big);
    }

protected:
    // Pads with the locale's own zero so that both digits come from the same script: 7 becomes
    // "07", 12 stays as it is.
    QString textFromValue(int value) const override
    {
        const QString digits = locale().toString(value);
        return value < 10 ? locale().zeroDigit() + digits : digits;
    }
};

} // namespace

void TimePicker::answerNextWith(std::optional<QTime> time)
{
    preparedAnswers().push_back(time);
}

void TimePicker::clearPreparedAnswers()
{
    preparedAnswers().clear();
}

void TimePicker::pick(QWidget *parent, const TimePickerRequest &request,
                      std::function<void(std::optional<QTime>)> onResult)
{
    if (!preparedAnswers().empty()) {
        // Copied before pop_front(), which destroys the queued element.
        const std::optional<QTime> answer = preparedAnswers().front();
        preparedAnswers().pop_front();
        QObject *const context = parent ? static_cast<QObject *>(parent) : QCoreApplication::instance();
        // The queued call runs from the event loop, after pick() has returned. If the context
        // object is destroyed before that, Qt drops the call and the callback with it.
        QMetaObject::invokeMethod(
            context, [answer, onResult = std::move(onResult)] { onResult(answer); }, Qt::QueuedConnection);
        return;
    }
    auto *const dialog = new TimePicker(request, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The dialog is also the connection's context, so destroying it along with its parent drops
    // the callback. Any result other than Accepted, such as Escape, counts as cancelled.
    connect(dialog, &QDialog::finished, dialog, [dialog, onResult = std::move(onResult)](int result) {
        onResult(result == QDialog::Accepted ? std::optional<QTime>(dialog->time()) : std::nullopt);
    });
    dialog->open();
}

TimePicker::TimePicker(const TimePickerRequest &request, QWidget *parent)
    : QDialog(parent), m_hour(new TwoDigitBox(request.locale, this)),
      m_minute(new TwoDigitBox(request.locale, this))
{
    setObjectName(QStringLiteral("timePicker"));
    setWindowTitle(request.title);
    auto *title = new QLabel(request.title, this);
    title->setObjectName(QStringLiteral("timePickerTitle"));
    // A title containing markup is shown as written.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);

    const QString format = request.locale.timeFormat(QLocale::ShortFormat);
    // An "a" in the format marks the day period: "h:mm AP" gives 12 hours, "HH:mm" gives 24.
    const bool twelveHours = format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
    // An invalid QTime reports -1 for its hour and minute, so midnight takes its place.
    const QTime initial = request.initial.isValid() ? request.initial : QTime(0, 0);
    m_hour->setObjectName(QStringLiteral("hourField"));
    m_hour->setRange(twelveHours ? 1 : 0, twelveHours ? 12 : 23);
    // Maps 0–23 to 1–12: 0 gives 11 % 12 + 1 = 12, 12 gives 23 % 12 + 1 = 12, and 13 gives 24 % 12
    // + 1 = 1.
    m_hour->setValue(twelveHours ? (initial.hour() + 11) % 12 + 1 : initial.hour());
    m_minute->setObjectName(QStringLiteral("minuteField"));
    m_minute->setRange(0, 59);
    m_minute->setValue(initial.minute());
    // Hours come before minutes in every script, as the locale writes a time.
    auto *clock = new QWidget(this);
    clock->setLayoutDirection(Qt::LeftToRight);
    auto *clockLayout = new QHBoxLayout(clock);
    clockLayout->setContentsMargins(0, 0, 0, 0);
    clockLayout->addWidget(m_hour);
    clockLayout->addWidget(new QLabel(QStringLiteral(":"), clock));
    clockLayout->addWidget(m_minute);
    // Only the clock is pinned to left-to-right. This row follows the dialog's direction, so the
    // day period moves to the clock's left in right-to-left languages.
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(clock);
    if (twelveHours) {
        m_period = new QComboBox(this);
        m_period->setObjectName(QStringLiteral("periodField"));
        // The order matters: index 0 is morning and index 1 afternoon, here and in time().
        m_period->addItem(request.locale.amText());
        m_period->addItem(request.locale.pmText());
        m_period->setCurrentIndex(initial.hour() >= 12 ? 1 : 0);
        row->addWidget(m_period);
    }
    row->addStretch();

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(request.okLabel, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    QPushButton *cancel = buttons->addButton(request.cancelLabel, QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setMinimumWidth(280);
}

// Reverses the constructor's mapping. 12 % 12 is 0, so 12 in the morning gives 0 and 12 in the
// afternoon gives 0 + 12 = 12, while 1 in the afternoon gives 13. Seconds are always 0.
QTime TimePicker::time() const
{
    int hour = m_hour->value();
    if (m_period)
        hour = hour % 12 + (m_period->currentIndex() == 1 ? 12 : 0);
    return QTime(hour, m_minute->value());
}

} // namespace orvella::ui
