#pragma once

#include "core/l10n/LocalizedText.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvella::core {
class LocaleProvider;
}
namespace orvella::features {
struct AppContext;
}

namespace orvella::features::admin::dashboard {

// The form the three edit-mode password dialogs share: hidden fields, each with its error line,
// and a row of buttons; every text follows the language.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int minimumPasswordLength = 6;

    PasswordDialog(core::LocaleProvider &locale, const core::LocalizedText &title, QWidget *parent);

protected:
    QLineEdit *addField(const char *objectName, const core::LocalizedText &label);
    QPushButton *addButton(const char *objectName, const core::LocalizedText &text);
    // `number` fills the error's %1, formatted by the UI locale.
    void setFieldError(QLineEdit *field, const core::LocalizedText *error, std::optional<int> number = {});
    void clearErrors();
    // At least minimumPasswordLength characters, and the confirmation equal to it; marks the
    // fields that fail.
    bool checkNewPassword(QLineEdit *newPassword, QLineEdit *confirmation);
    QString text(const core::LocalizedText &text) const;
    core::LocaleProvider &locale() const { return *m_locale; }
    // While a write runs the buttons are disabled, so it is not started twice.
    void setBusy(bool busy);
    // Stores `password` as the administrator's edit-mode password. True when it was stored and the
    // dialog is still shown; on a failed write shows "<failurePrefix><error>" and returns false. The
    // dialog may be gone when this returns false: the caller must not touch it then.
    QCoro::Task<bool> storePassword(AppContext &context, QString uid, QString password,
                                    const core::LocalizedText &failurePrefix, QWidget *messageAnchor);

private:
    struct Field {
        QLineEdit *edit;
        QLabel *label;
        QLabel *error;
        const core::LocalizedText *labelText;
        const core::LocalizedText *errorText = nullptr;
        std::optional<int> errorNumber;
    };
    struct Button {
        QPushButton *button;
        const core::LocalizedText *text;
    };
    void retranslate();

    core::LocaleProvider *m_locale;
    const core::LocalizedText *m_title;
    QLabel *m_titleLabel;
    QVBoxLayout *m_fields;
    QDialogButtonBox *m_buttons;
    QList<Field> m_fieldList;
    QList<Button> m_buttonList;
};

} // namespace orvella::features::admin::dashboard
