#pragma once

#include "PrintDialogSeam.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::admin::reports {

// Hands a finished document to the print dialog; when printing is not possible, saves it as
// `fileName` in the report folder and opens it with the desktop's viewer. Every outcome but success
// and a cancelled print ends in a red message over `page`, in the language of `texts` (a binder
// owned by the page). `openUrl` opens a local-file address (null: cannot open).
void deliverPdf(QWidget *page, const ui::TextBinder &texts, std::function<bool(const QString &url)> openUrl,
                const QString &jobName, const QString &fileName, const QByteArray &pdf,
                PrintDialogSeam::Paint paint);

} // namespace orvella::features::admin::reports
