#pragma once

#include "core/l10n/LocalizedText.h"
#include "ui/FormDialog.h"

#include <QCoro/QCoroTask>

class QLineEdit;

namespace orvella::core {
class LocaleProvider;
}
namespace orvella::features {
struct AppContext;
}

namespace orvella::features::admin::dashboard {

// What the three edit-mode password dialogs share on top of the form dialog: hidden password
// fields, the rule for a new password, and storing it.
class PasswordDialog : public ui::FormDialog {
    Q_OBJECT
public:
    static constexpr int minimumPasswordLength = 6;

    PasswordDialog(core::LocaleProvider &locale, const core::LocalizedText &title, QWidget *parent);

protected:
    QLineEdit *addPasswordField(const char *objectName, const core::LocalizedText &label);
    // At least minimumPasswordLength characters, and the confirmation equal to it; marks the
    // fields that fail.
    bool checkNewPassword(QLineEdit *newPassword, QLineEdit *confirmation);
    QString text(const core::LocalizedText &text) const;
    // Stores `password` as the administrator's edit-mode password. False after a failed write,
    // which it reports as "<failurePrefix><error>" in the window of `messageAnchor` (or this
    // dialog's). Runs as the dialog's action, so the dialog is busy meanwhile.
    QCoro::Task<bool> storePassword(AppContext &context, QString uid, QString password,
                                    const core::LocalizedText &failurePrefix, QWidget *messageAnchor);
};

} // namespace orvella::features::admin::dashboard
