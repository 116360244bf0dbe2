#pragma once

#include "PasswordDialog.h"

#include <QCoro/QCoroTask>

namespace orvella::features {
struct AppContext;
}

namespace orvella::features::admin::dashboard {

// Sets the first edit-mode password of an administrator who has none. Finishes with Accepted once
// the password is stored, Rejected on "Cancel"; a failed write keeps it open with a message.
class SetPasswordDialog : public PasswordDialog {
    Q_OBJECT
public:
    SetPasswordDialog(AppContext &context, QString uid, QWidget *messageAnchor, QWidget *parent);

private:
    QCoro::Task<Outcome> save();

    AppContext &m_context;
    QString m_uid;
    QWidget *m_messageAnchor;
    QLineEdit *m_newPassword;
    QLineEdit *m_confirmPassword;
};

} // namespace orvella::features::admin::dashboard
