#include "ChangePasswordDialog.h"

#include "DashboardTexts.h"
#include "EditModePassword.h"
#include "PasswordWrite.h"
#include "core/async/Detached.h"
#include "core/l10n/LocaleProvider.h"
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
    m_oldPassword = addField("oldPasswordField", texts::oldPassword);
    m_newPassword = addField("newPasswordField", texts::newPassword);
    m_confirmPassword = addField("confirmNewPasswordField", texts::confirmNewPassword);
    QPushButton *cancel = addButton("cancelButton", texts::cancel);
    QPushButton *save = addButton("saveChangesButton", texts::saveChanges);
    save->setDefault(true);
    save->setProperty("variant", QStringLiteral("primary"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this,
            [this] { core::async::startDetached(this->save(), QStringLiteral("ChangePasswordDialog")); });
}

QCoro::Task<> ChangePasswordDialog::save()
{
    clearErrors();
    const QString password = m_newPassword->text();
    const bool oldMatches = hashEditModePassword(m_oldPassword->text()) == m_storedHash;
    if (!oldMatches)
        setFieldError(m_oldPassword, &texts::incorrectOldPassword);
    const bool newAccepted = checkNewPassword(m_newPassword, m_confirmPassword);
    if (!oldMatches || !newAccepted)
        co_return;

    auto storing = storePassword(m_context, m_uid, password, texts::failedToChange, m_messageAnchor);
    if (!co_await std::move(storing))
        co_return;
    QWidget *anchor = m_messageAnchor ? m_messageAnchor : parentWidget();
    const QString done = text(texts::passwordChanged);
    accept();
    if (anchor)
        ui::showMessage(anchor, done, ui::MessageKind::Success);
}

} // namespace orvella::features::admin::dashboard
