#include "PasswordDialog.h"

#include "DashboardTexts.h"
#include "PasswordWrite.h"
#include "core/async/Detached.h"
#include "core/l10n/LocaleProvider.h"
#include "features/AppContext.h"
#include "ui/MessageBar.h"
#include "ui/Theme.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvella::features::admin::dashboard {

PasswordDialog::PasswordDialog(core::LocaleProvider &locale, const core::LocalizedText &title,
                               QWidget *parent)
    : QDialog(parent), m_locale(&locale), m_title(&title), m_titleLabel(new QLabel(this)),
      m_fields(new QVBoxLayout), m_buttons(new QDialogButtonBox(Qt::Horizontal, this))
{
    setModal(true);
    setMinimumWidth(380);
    // The title is also drawn inside, where every platform shows it the same way.
    m_titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_titleLabel->setFont(titleFont);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(m_titleLabel);
    layout->addSpacing(12);
    layout->addLayout(m_fields);
    layout->addSpacing(8);
    layout->addWidget(m_buttons);
    connect(&locale, &core::LocaleProvider::localeChanged, this, &PasswordDialog::retranslate);
    retranslate();
}

QLineEdit *PasswordDialog::addField(const char *objectName, const core::LocalizedText &label)
{
    auto *caption = new QLabel(this);
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setEchoMode(QLineEdit::Password);
    auto *error = new QLabel(this);
    error->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Error"));
    error->setStyleSheet(QStringLiteral("color: %1;").arg(ui::Theme::error.name()));
    error->setWordWrap(true);
    error->hide();
    caption->setBuddy(edit);
    m_fields->addWidget(caption);
    m_fields->addWidget(edit);
    m_fields->addWidget(error);
    m_fields->addSpacing(6);
    m_fieldList.append({edit, caption, error, &label, nullptr, std::nullopt});
    retranslate();
    return edit;
}

QPushButton *PasswordDialog::addButton(const char *objectName, const core::LocalizedText &text)
{
    auto *button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoDefault(false);
    m_buttons->addButton(button, QDialogButtonBox::ActionRole);
    m_buttonList.append({button, &text});
    retranslate();
    return button;
}

void PasswordDialog::setFieldError(QLineEdit *field, const core::LocalizedText *error,
                                   std::optional<int> number)
{
    for (Field &entry : m_fieldList) {
        if (entry.edit != field)
            continue;
        entry.errorText = error;
        entry.errorNumber = number;
        entry.error->setVisible(error != nullptr);
    }
    retranslate();
}

void PasswordDialog::clearErrors()
{
    for (Field &entry : m_fieldList) {
        entry.errorText = nullptr;
        entry.errorNumber.reset();
        entry.error->hide();
    }
}

bool PasswordDialog::checkNewPassword(QLineEdit *newPassword, QLineEdit *confirmation)
{
    bool valid = true;
    if (newPassword->text().size() < minimumPasswordLength) {
        setFieldError(newPassword, &texts::tooShort, minimumPasswordLength);
        valid = false;
    }
    if (confirmation->text() != newPassword->text()) {
        setFieldError(confirmation, &texts::mismatch);
        valid = false;
    }
    return valid;
}

QString PasswordDialog::text(const core::LocalizedText &text) const
{
    return m_locale->text(text);
}

void PasswordDialog::setBusy(bool busy)
{
    for (const Button &entry : std::as_const(m_buttonList))
        entry.button->setEnabled(!busy);
}

QCoro::Task<bool> PasswordDialog::storePassword(AppContext &context, QString uid, QString password,
                                                const core::LocalizedText &failurePrefix,
                                                QWidget *messageAnchor)
{
    QPointer<PasswordDialog> self(this);
    QPointer<QWidget> anchor(messageAnchor);
    core::LocaleProvider &locale = *m_locale;
    setBusy(true);
    try {
        auto write =
            writeEditModePassword(*context.store, *context.userProvider, std::move(uid), std::move(password));
        co_await std::move(write);
    } catch (const std::exception &) {
        const QString error = core::async::describe(std::current_exception());
        if (self) {
            self->setBusy(false);
            ui::showMessage(anchor ? anchor.data() : self.data(), locale.text(failurePrefix) + error,
                            ui::MessageKind::Failure);
        }
        co_return false;
    }
    if (!self || !self->isVisible())
        co_return false;
    setBusy(false);
    co_return true;
}

void PasswordDialog::retranslate()
{
    setWindowTitle(text(*m_title));
    m_titleLabel->setText(text(*m_title));
    const QLocale numbers = m_locale->localizations().formattingLocale();
    for (const Field &entry : std::as_const(m_fieldList)) {
        entry.label->setText(text(*entry.labelText));
        QString error = entry.errorText ? text(*entry.errorText) : QString();
        if (entry.errorNumber)
            error = error.arg(numbers.toString(*entry.errorNumber));
        entry.error->setText(error);
    }
    for (const Button &entry : std::as_const(m_buttonList))
        entry.button->setText(text(*entry.text));
}

} // namespace orvella::features::admin::dashboard
