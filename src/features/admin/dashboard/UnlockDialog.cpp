#include "UnlockDialog.h"

#include "DashboardTexts.h"
#include "EditModePassword.h"
#include "core/l10n/LocaleProvider.h"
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
    m_password = addField("unlockPasswordField", texts::password);
    QPushButton *change = addButton("changePasswordButton", texts::changePassword);
    QPushButton *cancel = addButton("cancelButton", texts::cancel);
    QPushButton *unlock = addButton("unlockButton", texts::unlock);
    unlock->setDefault(true);
    unlock->setProperty("variant", QStringLiteral("primary"));
    connect(unlock, &QPushButton::clicked, this, &UnlockDialog::tryUnlock);
    connect(m_password, &QLineEdit::returnPressed, this, &UnlockDialog::tryUnlock);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(change, &QPushButton::clicked, this, [this] { done(ChangePasswordChosen); });
}

void UnlockDialog::tryUnlock()
{
    if (hashEditModePassword(m_password->text()) == m_storedHash) {
        accept();
        return;
    }
    ui::showMessage(m_messageAnchor ? m_messageAnchor : this, text(texts::incorrectPassword),
                    ui::MessageKind::Failure);
}

} // namespace orvella::features::admin::dashboard
