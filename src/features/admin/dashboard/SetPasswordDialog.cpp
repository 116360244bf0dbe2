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

SetPasswordDialog::SetPasswordDialog(AppContext &context, QString uid, QWidget *messageAnchor, QWidget *parent)
    : PasswordDialog(*context.localeProvider, texts::setTitle, parent), m_context(context), m_uid(std::move(uid)),
      m_messageAnchor(messageAnchor)
{
    setObjectName(QStringLiteral("setPasswordDialog"));
    m_newPassword = addField("newPasswordField", texts::newPassword);
    m_confirmPassword = addField("confirmPasswordField", texts::confirmPassword);
    QPushButton *cancel = addButton("cancelButton", texts::cancel);
    QPushButton *set = addButton("setPasswordButton", texts::setPassword);
    set->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(set, &QPushButton::clicked, this,
            [this] { core::async::startDetached(save(), QStringLiteral("SetPasswordDialog")); });
}

QCoro::Task<> SetPasswordDialog::save()
{
    clearErrors();
    const QString password = m_newPassword->text();
    bool valid = true;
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

    QPointer<SetPasswordDialog> self(this);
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
            ui::showMessage(anchor ? anchor.data() : self.data(), locale.text(texts::failedToSet) + error,
                            ui::MessageKind::Failure);
        }
        co_return;
    }
    if (!self || !self->isVisible())
        co_return;
    setBusy(false);
    accept();
}

} // namespace orvella::features::admin::dashboard
