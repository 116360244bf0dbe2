/*
 * Asks for a date in a blocking calendar dialog, or takes the answer from a queue that tests fill
 * beforehand. Each pick first records the range and initial day it was given, then uses a queued
 * answer if there is one, and opens the dialog only when the queue is empty. The queue and the
 * records are function-level statics shared by all callers, so answers left over from one test
 * reach the next unless they are cleared.
 */
#include "DatePicker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>

namespace orvella::ui {

namespace {

std::deque<std::optional<QDate>> &preparedAnswers()
{
    static std::deque<std::optional<QDate>> answers;
    return answers;
}

std::pair<QDate, QDate> &offeredRange()
{
    static std::pair<QDate, QDate> range;
    return range;
}

QDate &offeredInitial()
{
    static QDate initial;
    return initial;
}

} // namespace

std::optional<QDate> DatePicker::pick(QWidget *parent, const QDate &initial, const QDate &first,
                                      const QDate &last, const QLocale &locale)
{
    // Recorded before either path is taken, so that tests can read them after a prepared answer
    // too. The initial day is kept as passed, not as moved into the range.
    offeredRange() = {first, last};
    offeredInitial() = initial;
    if (!preparedAnswers().empty()) {
        const std::optional<QDate> answer = preparedAnswers().front();
        preparedAnswers().pop_front();
        if (answer && (*answer < first || *answer > last))
            return std::nullopt;
        return answer;
    }
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("datePickerDialog"));
    if (parent)
        dialog.setLayoutDirection(parent->layoutDirection());
    auto *calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setLocale(locale);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setDateRange(first, last);
    // std::clamp requires that first is not later than last. With a range of 1 to 31 May, an
    // initial 10 June selects 31 May.
    calendar->setSelectedDate(std::clamp(initial, first, last));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Double-clicking a day or pressing Enter on it accepts at once, without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return calendar->selectedDate();
}

void DatePicker::answerNextWith(std::optional<QDate> date)
{
    preparedAnswers().push_back(date);
}

void DatePicker::clearPreparedAnswers()
{
    preparedAnswers().clear();
}

std::pair<QDate, QDate> DatePicker::lastRange()
{
    // Both dates are null until the first pick.
    return offeredRange();
}

QDate DatePicker::lastInitial()
{
    return offeredInitial();
}

} // namespace orvella::ui
