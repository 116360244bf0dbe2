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
    : PasswordDialog(*context.localeProvider, texts::changeTitle, parent), m_context(context), m_uid(std::move(uid)),
      m_storedHash(std::move(storedHash)), m_messageAnchor(messageAnchor)
{
    setObjectName(QStringLiteral("changePasswordDialog"));
    m_oldPassword = addField("oldPasswordField", texts::oldPassword);
    m_newPassword = addField("newPasswordField", texts::newPassword);
    m_confirmPassword = addField("confirmNewPasswordField", texts::confirmNewPassword);
    QPushButton *cancel = addButton("cancelButton", texts::cancel);
    QPushButton *save = addButton("saveChangesButton", texts::saveChanges);
    save->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this,
            [this] { core::async::startDetached(this->save(), QStringLiteral("ChangePasswordDialog")); });
}

QCoro::Task<> ChangePasswordDialog::save()
{
    clearErrors();
    const QString password = m_newPassword->text();
    bool valid = true;
    if (hashEditModePassword(m_oldPassword->text()) != m_storedHash) {
        setFieldError(m_oldPassword, &texts::incorrectOldPassword);
        valid = false;
    }
    if (password.size() < 6) {
        setFieldError(m_newPassword, &texts::tooShort);
        valid = false;
    }
    if (m_confirmPassword->text() != password) {
        setFieldError(m_confirmPassword, &texts::mismatch);
        valid = false;
    }
    if (!valid)
        co_return;

    QPointer<ChangePasswordDialog> self(this);
    QPointer<QWidget> anchor(m_messageAnchor);
    core::LocaleProvider &locale = *m_context.localeProvider;
    setBusy(true);
    try {
        auto write = writeEditModePassword(*m_context.store, *m_context.userProvider, m_uid, password);
        co_await std::move(write);
    } catch (const std::exception &) {
        const QString error = core::async::describe(std::current_exception());
        if (self) {
            self->setBusy(false);
            ui::showMessage(anchor ? anchor.data() : self.data(), locale.text(texts::failedToChange) + error,
                            ui::MessageKind::Failure);
        }
        co_return;
    }
    if (!self || !self->isVisible())
        co_return;
    accept();
    ui::showMessage(anchor ? anchor.data() : self.data(), locale.text(texts::passwordChanged), ui::MessageKind::Success);
}

} // namespace orvella::features::admin::dashboard
