/*
 * Supplies the steps that edit-mode password dialogs build on: fields with hidden input, a check
 * of a new password against its confirmation, and a coroutine that stores it. The caller has to
 * run the check first, because storePassword does not test the password itself. The write goes
 * through writeEditModePassword, and a standard exception from it ends here as a message and a
 * false result.
 */
#include "PasswordDialog.h"

#include "DashboardTexts.h"
#include "PasswordWrite.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "features/AppContext.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"

#include <QLineEdit>
#include <QPointer>

namespace orvella::features::admin::dashboard {

PasswordDialog::PasswordDialog(core::LocaleProvider &locale, const core::LocalizedText &title,
                               QWidget *parent)
    : ui::FormDialog(locale, parent)
{
    setTitle(title);
}

QLineEdit *PasswordDialog::addPasswordField(const char *objectName, const core::LocalizedText &label)
{
    QLineEdit *edit = addTextField(objectName, &label, nullptr);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

bool PasswordDialog::checkNewPassword(QLineEdit *newPassword, QLineEdit *confirmation)
{
    bool valid = true;
    if (newPassword->text().size() < minimumPasswordLength) {
        setFieldError(newPassword, &texts::tooShort, minimumPasswordLength);
        valid = false;
    }
    // Tested even when the length has already failed, so one attempt can mark both fields: "abc"
    // confirmed by "abd" is too short and also a mismatch.
    if (confirmation->text() != newPassword->text()) {
        setFieldError(confirmation, &texts::mismatch);
        valid = false;
    }
    return valid;
}

QString PasswordDialog::text(const core::LocalizedText &text) const
{
    return texts().text(text);
}

QCoro::Task<bool> PasswordDialog::storePassword(AppContext &context, QString uid, QString password,
                                                const core::LocalizedText &failurePrefix,
                                                QWidget *messageAnchor)
{
    const core::async::Guard guard(this);
    // The anchor may be destroyed while the write is awaited; the QPointer then reads as null and
    // the message falls back to this dialog.
    QPointer<QWidget> anchor(messageAnchor);
    core::LocaleProvider &locale = *context.localeProvider;
    try {
        auto write =
            writeEditModePassword(*context.store, *context.userProvider, std::move(uid), std::move(password));
        co_await std::move(write);
    } catch (const std::exception &) {
        const QString error = core::failureText(std::current_exception(), locale);
        QWidget *where = anchor ? anchor.data() : guard.owner();
        // Both widgets can be gone by now, and then only the false result tells of the failure.
        if (where)
            ui::showMessage(where, locale.text(failurePrefix) + error, ui::MessageKind::Failure);
        co_return false;
    }
    co_return true;
}

} // namespace orvella::features::admin::dashboard
