#pragma once

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QWidget;

namespace orvella::features::admin::reports {

// The platform's print dialog behind a seam, so that tests answer it without a printer or a
// desktop session.
class PrintDialogSeam {
public:
    enum class Result { Printed, Cancelled, Failed };
    struct Answer {
        Result result = Result::Failed;
        QString error; // Failed only
    };
    // Paints the document onto the chosen printer (an A4 page, origin at the page's corner).
    using Paint = std::function<void(QPagedPaintDevice &printer)>;

    // Opens the dialog over `parent` for a job named `jobName` and answers once through `done`,
    // never inside the call; the answer is dropped if `parent` goes first. Without any printer the
    // answer is Failed at once.
    static void print(QWidget *parent, const QString &jobName, Paint paint, std::function<void(Answer)> done);

    // Tests: the next print() shows nothing and answers `answer` (queued, as a dialog would).
    static void answerNextWith(Answer answer);
    static void clearPreparedAnswers();
    // The job names asked for since the last clearPreparedAnswers().
    static QStringList requestedJobs();
};

} // namespace orvella::features::admin::reports
