#pragma once

#include <QDate>
#include <QLocale>
#include <optional>

class QWidget;

namespace orvella::ui {

// The platform's date picker (a calendar in a small modal dialog), behind a seam that tests answer.
class DatePicker {
public:
    // Lets the user pick a day between `first` and `last` (inclusive), starting at `initial`
    // (moved into that range); nullopt when cancelled. Month and day names follow `locale`, and
    // the calendar mirrors with the parent's layout direction.
    static std::optional<QDate> pick(QWidget *parent, const QDate &initial, const QDate &first,
                                     const QDate &last, const QLocale &locale);

    // Tests: the next pick() shows nothing and answers `date` (nullopt: cancelled), after
    // checking that it lies in the offered range (a date outside it answers nullopt). Answers
    // queue up when called several times. lastRange() tells which range the last pick offered,
    // lastInitial() the day it started at.
    static void answerNextWith(std::optional<QDate> date);
    static void clearPreparedAnswers();
    static std::pair<QDate, QDate> lastRange();
    static QDate lastInitial();

private:
    DatePicker() = delete;
};

} // namespace orvella::ui
