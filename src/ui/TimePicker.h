#pragma once

#include <QDialog>
#include <QLocale>
#include <QTime>
#include <functional>
#include <optional>

class QComboBox;
class QSpinBox;

namespace orvella::ui {

struct TimePickerRequest {
    QString title;
    QTime initial;
    // Hours are written as this locale writes them (12 or 24 hours, its digits).
    QLocale locale;
    QString okLabel;
    QString cancelLabel;
};

// The platform's time picker: a window-modal dialog with an hour and a minute field (and the day
// period where the locale counts 12 hours), in the locale's digits. Never blocks: the answer
// arrives through a callback (none when cancelled).
class TimePicker : public QDialog {
    Q_OBJECT
public:
    // Calls `onResult` once; the callback is dropped if `parent` goes first.
    static void pick(QWidget *parent, const TimePickerRequest &request,
                     std::function<void(std::optional<QTime>)> onResult);

    // Tests: the next pick() shows nothing and answers `time` (none: cancelled), asynchronously,
    // as a real dialog would. Answers queue up when called several times.
    static void answerNextWith(std::optional<QTime> time);
    static void clearPreparedAnswers();

    TimePicker(const TimePickerRequest &request, QWidget *parent);
    QTime time() const;

private:
    QSpinBox *m_hour;
    QSpinBox *m_minute;
    QComboBox *m_period = nullptr; // only for a 12-hour locale
};

} // namespace orvella::ui
