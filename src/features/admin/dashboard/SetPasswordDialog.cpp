/*
 * Two password fields feed one primary action, save(). Each attempt clears the old marks, checks
 * the entries and only then starts the write, and the outcome it returns decides whether the form
 * closes or stays open for another try.
 */
#include "SetPasswordDialog.h"

#include "DashboardTexts.h"
#include "core/async/Guard.h"
#include "features/AppContext.h"

#include <QLineEdit>
#include <QPushButton>

namespace orvella::features::admin::dashboard {

SetPasswordDialog::SetPasswordDialog(AppContext &context, QString uid, QWidget *messageAnchor,
                                     QWidget *parent)
    : PasswordDialog(*context.localeProvider, texts::setTitle, parent), m_context(context),
      m_uid(std::move(uid)), m_messageAnchor(messageAnchor)
{
    setObjectName(QStringLiteral("setPasswordDialog"));
    m_newPassword = addPasswordField("newPasswordField", texts::newPassword);
    m_confirmPassword = addPasswordField("confirmPasswordField", texts::confirmPassword);
    addCancelButton(texts::cancel);
    setPrimaryButton("setPasswordButton", texts::setPassword, [this] { return save(); });
}

QCoro::Task<ui::FormDialog::Outcome> SetPasswordDialog::save()
{
    const core::async::Guard guard(this);
    // Marks from an earlier attempt have to go first, since checkNewPassword adds marks but
    // removes none.
    clearFieldErrors();
    const QString password = m_newPassword->text();
    if (!checkNewPassword(m_newPassword, m_confirmPassword))
        co_return Outcome::Stay;
    // m_uid is copied rather than moved, because a failed write leaves the dialog open and the
    // next attempt needs it again.
    auto storing = storePassword(m_context, m_uid, password, texts::failedToSet, m_messageAnchor);
    const bool stored = co_await std::move(storing);
    co_return stored ? Outcome::Close : Outcome::Stay;
}

} // namespace orvella::features::admin::dashboard
