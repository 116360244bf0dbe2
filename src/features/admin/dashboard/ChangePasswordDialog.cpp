/*
 * Checks the old edit-mode password and the new one with its confirmation, then stores the new
 * one. The constructor adds the fields and ties the primary button to save(), whose outcome
 * decides whether the dialog stays open. The stored hash is the one handed in by the caller; it
 * isn't read again here.
 */
#include "ChangePasswordDialog.h"

#include "DashboardTexts.h"
#include "EditModePassword.h"
#include "core/async/Guard.h"
#include "features/AppContext.h"
#include "ui/MessageBar.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace orvella::features::admin::dashboard {

ChangePasswordDialog::ChangePasswordDialog(AppContext &context, QString uid, QString storedHash,
                                           QWidget *messageAnchor, QWidget *parent)
    : PasswordDialog(*context.localeProvider, texts::changeTitle, parent), m_context(context),
      m_uid(std::move(uid)), m_storedHash(std::move(storedHash)), m_messageAnchor(messageAnchor)
{
    setObjectName(QStringLiteral("changePasswordDialog"));
    m_oldPassword = addPasswordField("oldPasswordField", texts::oldPassword);
    m_newPassword = addPasswordField("newPasswordField", texts::newPassword);
    m_confirmPassword = addPasswordField("confirmNewPasswordField", texts::confirmNewPassword);
    addCancelButton(texts::cancel);
    setPrimaryButton("saveChangesButton", texts::saveChanges, [this] { return save(); });
}

QCoro::Task<ui::FormDialog::Outcome> ChangePasswordDialog::save()
{
    const core::async::Guard guard(this);
    clearFieldErrors();
    const QString password = m_newPassword->text();
    const bool oldMatches = hashEditModePassword(m_oldPassword->text()) == m_storedHash;
    // No return yet: the new password is checked as well, so that problems in the old and new
    // fields show together.
    if (!oldMatches)
        setFieldError(m_oldPassword, &texts::incorrectOldPassword);
    const bool newAccepted = checkNewPassword(m_newPassword, m_confirmPassword);
    if (!oldMatches || !newAccepted)
        co_return Outcome::Stay;

    // The message target and its text are fixed before the wait, so the code after it needs no
    // members. The QPointer turns null if the target widget is destroyed meanwhile, and the
    // message is then skipped.
    QPointer<QWidget> anchor(m_messageAnchor ? m_messageAnchor : parentWidget());
    const QString done = text(texts::passwordChanged);
    auto storing = storePassword(m_context, m_uid, password, texts::failedToChange, m_messageAnchor);
    if (!co_await std::move(storing))
        co_return Outcome::Stay;
    if (anchor)
        ui::showMessage(anchor, done, ui::MessageKind::Success);
    co_return Outcome::Close;
}

} // namespace orvella::features::admin::dashboard
