#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace orvella::ui {

// The platform's file chooser, behind a seam that tests answer.
class FileChooser {
public:
    // Lets the user pick existing files (several at once); empty when cancelled. `filter` is a Qt
    // name filter such as "Pictures (*.png *.jpg)".
    static QStringList openFiles(QWidget *parent, const QString &title, const QString &filter);
    // A name filter of every picture format this installation decodes, under `label`.
    static QString pictureFilter(const QString &label);

    // Tests: the next openFiles() shows nothing and answers `files` (empty: cancelled). Answers
    // queue up when called several times.
    static void answerNextWith(const QStringList &files);
    static void clearPreparedAnswers();

private:
    FileChooser() = delete;
};

} // namespace orvella::ui
