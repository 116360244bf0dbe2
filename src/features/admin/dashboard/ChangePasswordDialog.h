#pragma once

#include "PasswordDialog.h"

#include <QCoro/QCoroTask>

namespace orvella::features {
struct AppContext;
}

namespace orvella::features::admin::dashboard {

// Replaces the edit-mode password after checking the old one. Does not switch the mode; closes
// with a green message once the new password is stored.
class ChangePasswordDialog : public PasswordDialog {
    Q_OBJECT
public:
    ChangePasswordDialog(AppContext &context, QString uid, QString storedHash, QWidget *messageAnchor,
                         QWidget *parent);

private:
    QCoro::Task<Outcome> save();

    AppContext &m_context;
    QString m_uid;
    QString m_storedHash;
    QWidget *m_messageAnchor;
    QLineEdit *m_oldPassword;
    QLineEdit *m_newPassword;
    QLineEdit *m_confirmPassword;
};

} // namespace orvella::features::admin::dashboard
