#pragma once

#include "core/l10n/LocalizedText.h"

#include <QDialog>
#include <QList>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvella::core {
class LocaleProvider;
}

namespace orvella::features::admin::dashboard {

// The form the three edit-mode password dialogs share: hidden fields, each with its error line,
// and a row of buttons; every text follows the language.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(core::LocaleProvider &locale, const core::LocalizedText &title, QWidget *parent);

protected:
    QLineEdit *addField(const char *objectName, const core::LocalizedText &label);
    QPushButton *addButton(const char *objectName, const core::LocalizedText &text);
    void setFieldError(QLineEdit *field, const core::LocalizedText *error);
    void clearErrors();
    QString text(const core::LocalizedText &text) const;
    core::LocaleProvider &locale() const { return *m_locale; }
    // While a write runs the buttons are disabled, so it is not started twice.
    void setBusy(bool busy);

private:
    struct Field {
        QLineEdit *edit;
        QLabel *label;
        QLabel *error;
        const core::LocalizedText *labelText;
        const core::LocalizedText *errorText = nullptr;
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
