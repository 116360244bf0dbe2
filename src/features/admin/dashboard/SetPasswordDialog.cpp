#include "SetPasswordDialog.h"

#include "DashboardTexts.h"
#include "PasswordWrite.h"
#include "core/async/Detached.h"
#include "core/l10n/LocaleProvider.h"
#include "features/AppContext.h"
#include "ui/MessageBar.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace orvella::features::admin::dashboard {

SetPasswordDialog::SetPasswordDialog(AppContext &context, QString uid, QWidget *messageAnchor,
                                     QWidget *parent)
    : PasswordDialog(*context.localeProvider, texts::setTitle, parent), m_context(context),
      m_uid(std::move(uid)), m_messageAnchor(messageAnchor)
{
    setObjectName(QStringLiteral("setPasswordDialog"));
    m_newPassword = addField("newPasswordField", texts::newPassword);
    m_confirmPassword = addField("confirmPasswordField", texts::confirmPassword);
    QPushButton *cancel = addButton("cancelButton", texts::cancel);
    QPushButton *set = addButton("setPasswordButton", texts::setPassword);
    set->setDefault(true);
    set->setProperty("variant", QStringLiteral("primary"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(set, &QPushButton::clicked, this,
            [this] { core::async::startDetached(save(), QStringLiteral("SetPasswordDialog")); });
}

QCoro::Task<> SetPasswordDialog::save()
{
    clearErrors();
    const QString password = m_newPassword->text();
    if (!checkNewPassword(m_newPassword, m_confirmPassword))
        co_return;

    auto storing = storePassword(m_context, m_uid, password, texts::failedToSet, m_messageAnchor);
    if (!co_await std::move(storing))
        co_return;
    accept();
}

} // namespace orvella::features::admin::dashboard
