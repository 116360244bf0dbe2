/*
 * Takes a finished document to the print dialog and falls back to a saved file when printing
 * fails. deliverPdf() starts the dialog and returns; its callback later calls saveAndOpen() for a
 * Failed answer alone. saveAndOpen() finds the folder, writes the file, asks the desktop to open
 * it and reports the outcome over the page.
 */
#include "ReportDelivery.h"

#include "ReportFile.h"
#include "ReportsTexts.h"
#include "core/async/Detached.h"
#include "core/l10n/FailureText.h"
#include "core/log/Log.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"

#include <QDir>
#include <QUrl>
#include <stdexcept>

namespace orvella::features::admin::reports {

// The first entry, the success text, is null, so a list that was saved and opened brings up no
// message.
DeliveryTexts printedListTexts()
{
    return {nullptr, &texts::couldNotOpen, &texts::errorSaving, &texts::noOutputFolder};
}

void saveAndOpen(QWidget *page, const ui::TextBinder &texts, const DeliveryTexts &words,
                 const std::function<bool(const QString &)> &openUrl, const QByteArray &bytes,
                 const QString &fileName)
{
    const auto message = [page](const QString &text, ui::MessageKind kind) {
        ui::showMessage(page, text, kind);
    };
    try {
        const QString folder = reportFolder();
        // Thrown rather than shown here, so that a missing folder takes the same path as a failed
        // write: logged, then reported through errorSaving.
        if (folder.isEmpty())
            throw std::runtime_error(texts.text(*words.noOutputFolder).toStdString());
        const QString path = saveReport(bytes, folder, fileName);
        // This form of the path is for the messages only; the opener gets a URL made from the
        // plain path. A null or refusing opener is no exception: the file stays, and the message
        // says where.
        const QString shown = texts.isolate(QDir::toNativeSeparators(path));
        // A local-file address handed to the desktop: nothing is run through a shell.
        const bool opened = openUrl && openUrl(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        if (!opened)
            message(texts.text(*words.couldNotOpen).arg(shown), ui::MessageKind::Failure);
        else if (words.saved)
            message(texts.text(*words.saved).arg(shown), ui::MessageKind::Success);
    } catch (...) {
        const QString error = core::failureText(std::current_exception(), texts.locale());
        core::log::line(QStringLiteral("Error saving/opening ") + fileName + QStringLiteral(": ") + error);
        message(texts.text(*words.errorSaving).arg(error), ui::MessageKind::Failure);
    }
}

void deliverPdf(QWidget *page, const ui::TextBinder &texts, std::function<bool(const QString &url)> openUrl,
                const QString &jobName, const QString &fileName, const QByteArray &pdf,
                PrintDialogSeam::Paint paint, const DeliveryTexts &words)
{
    // The seam drops its answer when the page goes first, and the binder is the page's child.
    const ui::TextBinder *binder = &texts;
    // The answer comes after this call has returned, so the callback owns copies of the bytes, the
    // file name and the opener.
    PrintDialogSeam::print(
        page, jobName, std::move(paint),
        [page, binder, words, openUrl = std::move(openUrl), pdf, fileName](PrintDialogSeam::Answer answer) {
            if (answer.result != PrintDialogSeam::Result::Failed)
                return; // printed, or cancelled on purpose: nothing to save
            core::log::line(QStringLiteral("Printing failed: ") + answer.error);
            saveAndOpen(page, *binder, words, openUrl, pdf, fileName);
        });
}

} // namespace orvella::features::admin::reports
