#pragma once

#include "PasswordDialog.h"

namespace orvella::features::admin::dashboard {

// Asks for the edit-mode password and compares its hash with the stored one. Finishes with
// Accepted on a match, Rejected on "Cancel", or ChangePasswordChosen.
class UnlockDialog : public PasswordDialog {
    Q_OBJECT
public:
    static constexpr int ChangePasswordChosen = 2;

    // `messageAnchor` is the page whose window shows the message bar.
    UnlockDialog(core::LocaleProvider &locale, QString storedHash, QWidget *messageAnchor, QWidget *parent);

private:
    QCoro::Task<Outcome> tryUnlock();

    QString m_storedHash;
    QWidget *m_messageAnchor;
    QLineEdit *m_password;
};

} // namespace orvella::features::admin::dashboard
