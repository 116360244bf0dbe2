/*
 * Hashes the typed password and compares it with the hash handed over at construction, so
 * unlocking reads nothing from the store. The change button leaves the form without any check of
 * the password field.
 */
#include "UnlockDialog.h"

#include "DashboardTexts.h"
#include "EditModePassword.h"
#include "ui/MessageBar.h"

#include <QLineEdit>
#include <QPushButton>

namespace orvella::features::admin::dashboard {

UnlockDialog::UnlockDialog(core::LocaleProvider &locale, QString storedHash, QWidget *messageAnchor,
                           QWidget *parent)
    : PasswordDialog(locale, texts::unlockTitle, parent), m_storedHash(std::move(storedHash)),
      m_messageAnchor(messageAnchor)
{
    setObjectName(QStringLiteral("unlockDialog"));
    m_password = addPasswordField("unlockPasswordField", texts::password);
    QPushButton *change = addButton("changePasswordButton", texts::changePassword);
    addCancelButton(texts::cancel);
    setPrimaryButton("unlockButton", texts::unlock, [this] { return tryUnlock(); });
    // Code 2 lies outside QDialog's Rejected (0) and Accepted (1), so the caller can tell this
    // exit from both.
    connect(change, &QPushButton::clicked, this, [this] { done(ChangePasswordChosen); });
}

QCoro::Task<ui::FormDialog::Outcome> UnlockDialog::tryUnlock()
{
    // The comparison is case-sensitive, so the stored hash must be lower-case hex. An empty stored
    // hash matches no entry, since the computed one has 64 digits.
    if (hashEditModePassword(m_password->text()) == m_storedHash)
        co_return Outcome::Close;
    ui::showMessage(m_messageAnchor ? m_messageAnchor : this, text(texts::incorrectPassword),
                    ui::MessageKind::Failure);
    co_return Outcome::Stay;
}

} // namespace orvella::features::admin::dashboard
