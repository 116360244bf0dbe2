/*
 * Sends a print job through the system print dialog, or answers it from a queue of prepared
 * answers without showing one. Either way print() returns at once and the result arrives later
 * through the `done` callback. The queue and the list of job names are shared by the whole process
 * and last until clearPreparedAnswers() empties both.
 */
#include "PrintDialogSeam.h"

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <memory>

namespace orvella::features::admin::reports {

namespace {

QList<PrintDialogSeam::Answer> &preparedAnswers()
{
    static QList<PrintDialogSeam::Answer> answers;
    return answers;
}

QStringList &jobs()
{
    static QStringList names;
    return names;
}

// The zero timer delivers the answer from the event loop, after print() has returned, as the real
// dialog does. With `parent` as context, the callback is dropped if that widget is destroyed
// first.
void answerLater(QWidget *parent, std::function<void(PrintDialogSeam::Answer)> done,
                 PrintDialogSeam::Answer answer)
{
    QTimer::singleShot(0, parent, [done = std::move(done), answer] { done(answer); });
}

} // namespace

void PrintDialogSeam::print(QWidget *parent, const QString &jobName, Paint paint,
                            std::function<void(Answer)> done)
{
    // Recorded before the outcome is known, so cancelled and failed jobs are listed too.
    jobs().append(jobName);
    // Prepared answers are used up oldest first and come before the printer check, so they work on
    // a machine without printers.
    if (!preparedAnswers().isEmpty()) {
        answerLater(parent, std::move(done), preparedAnswers().takeFirst());
        return;
    }
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        answerLater(parent, std::move(done), {Result::Failed, QStringLiteral("No printer is available.")});
        return;
    }
    // Shared with the handler below, because the dialog keeps using the printer after this
    // function has returned.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setFullPage(true);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    auto *dialog = new QPrintDialog(printer.get(), parent);
    dialog->setObjectName(QStringLiteral("printDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, parent,
                     [printer, paint = std::move(paint), done = std::move(done)](int result) {
                         if (result != QDialog::Accepted) {
                             done({Result::Cancelled, {}});
                             return;
                         }
                         paint(*printer);
                         // The state is read after painting, so that an error raised while
                         // painting counts as a failure.
                         if (printer->printerState() == QPrinter::Error)
                             done({Result::Failed, QStringLiteral("The printer reported an error.")});
                         else
                             done({Result::Printed, {}});
                     });
    dialog->open();
}

void PrintDialogSeam::answerNextWith(Answer answer)
{
    preparedAnswers().append(std::move(answer));
}

void PrintDialogSeam::clearPreparedAnswers()
{
    preparedAnswers().clear();
    jobs().clear();
}

QStringList PrintDialogSeam::requestedJobs()
{
    return jobs();
}

} // namespace orvella::features::admin::reports
