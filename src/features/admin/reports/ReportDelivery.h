#pragma once

#include "PrintDialogSeam.h"
#include "core/l10n/LocalizedText.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::admin::reports {

// The words of the outcomes of saving a document, each with the path or the error as %1.
struct DeliveryTexts {
    const core::LocalizedText *saved = nullptr; // none: nothing is said when all went well
    const core::LocalizedText *couldNotOpen = nullptr;
    const core::LocalizedText *errorSaving = nullptr;
    const core::LocalizedText *noOutputFolder = nullptr;
};
// The printed lists' words, which the other printed documents share.
DeliveryTexts printedListTexts();

// Saves `bytes` as `fileName` in the report folder and opens it with the desktop's viewer through a
// local-file address (never a shell); says how it went over `page` in the language of `texts`.
void saveAndOpen(QWidget *page, const ui::TextBinder &texts, const DeliveryTexts &words,
                 const std::function<bool(const QString &url)> &openUrl, const QByteArray &bytes,
                 const QString &fileName);

// Hands a finished document to the print dialog; when printing is not possible, saves it as
// `fileName` in the report folder and opens it with the desktop's viewer. Every outcome but success
// and a cancelled print ends in a red message over `page`, in the language of `texts` (a binder
// owned by the page). `openUrl` opens a local-file address (null: cannot open).
void deliverPdf(QWidget *page, const ui::TextBinder &texts, std::function<bool(const QString &url)> openUrl,
                const QString &jobName, const QString &fileName, const QByteArray &pdf,
                PrintDialogSeam::Paint paint, const DeliveryTexts &words = printedListTexts());

} // namespace orvella::features::admin::reports
