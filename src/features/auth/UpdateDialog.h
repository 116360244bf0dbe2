#pragma once

#include "VersionCheckService.h"

#include <QDialog>
#include <functional>

class QCloseEvent;
class QKeyEvent;

namespace orvella::features {
struct AppContext;
}

namespace orvella::features::auth {

// Tells that a new version exists. A forced update cannot be dismissed: no "Later", and neither
// Escape nor the window's close button closes it. "Update Now" opens the store page and leaves
// the dialog open, so that a forced update still blocks the application afterwards.
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    UpdateDialog(VersionStatus status, QString storeUrl, std::function<bool(const QString &)> openUrl,
                 QWidget *parent = nullptr);

    bool isForced() const { return m_forced; }

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void updateNow();

    bool m_forced;
    QString m_storeUrl;
    std::function<bool(const QString &)> m_openUrl;
};

// Opens the dialog for `status` (none for upToDate) over `parent`; it deletes itself when closed.
UpdateDialog *showUpdateDialog(VersionStatus status, const AppContext &context, QWidget *parent);

} // namespace orvella::features::auth
