#pragma once

#include "BusyButton.h"
#include "core/l10n/LocalizedText.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvella::core {
class LocaleProvider;
}

namespace orvella::ui {

class TextBinder;

// A dialog of fields and one action: every field may have a validator whose message shows under
// it, and the action runs once however often it is clicked. While it runs the buttons are disabled
// and the primary one shows a small progress ring; afterwards the dialog closes or, after a
// failure, is usable again. Texts follow the language.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Close, Stay };
    // nullptr when the text is acceptable.
    using Validator = std::function<const core::LocalizedText *(const QString &text)>;
    // Must not be a coroutine lambda (its captures die with the dialog): return a coroutine of the
    // page that takes what it needs by value.
    using Submit = std::function<QCoro::Task<Outcome>()>;
    using TextFunction = std::function<QString()>;

    FormDialog(core::LocaleProvider &locale, QWidget *parent);

    void setTitle(const core::LocalizedText &title);
    // A title built from the current language and data, drawn again on a language change.
    void setTitle(TextFunction title);
    // A paragraph under the title.
    QLabel *addText(TextFunction text);
    // `label` above the field and `hint` inside it are optional.
    QLineEdit *addTextField(const char *objectName, const core::LocalizedText *label,
                            const core::LocalizedText *hint, Validator validator = {});
    // The same for a field of a special kind (an amount field) that the caller made; the dialog
    // takes it over.
    QLineEdit *addTextField(QLineEdit *edit, const core::LocalizedText *label,
                            const core::LocalizedText *hint, Validator validator = {});
    // Any other content (a drop-down, chips), with an optional caption above it.
    void addWidget(QWidget *widget, const core::LocalizedText *caption = nullptr);
    QPushButton *addCancelButton(const core::LocalizedText &text);
    // A further button before Cancel, for a way out other than the action (disabled while it runs).
    QPushButton *addButton(const char *objectName, const core::LocalizedText &text);
    QPushButton *setPrimaryButton(const char *objectName, const core::LocalizedText &text, Submit submit,
                                  bool destructive = false);
    void setPrimaryEnabled(bool enabled);

    // Shows `error` under a field (nullptr hides it); `number` fills its %1, formatted for the
    // language. Checks that need several fields report through this from the action.
    void setFieldError(QLineEdit *field, const core::LocalizedText *error, std::optional<int> number = {});
    void clearFieldErrors();
    // Checks `field` on every change of its text, not only when the action is asked for.
    void validateWhileTyping(QLineEdit *field);

    // Validates every field, then runs the action unless it is already running.
    void submit();
    bool isBusy() const { return m_busy; }
    QPushButton *primaryButton() const { return m_primary; }
    TextBinder &texts() const { return *m_texts; }

    void reject() override;

private:
    struct Field {
        QLineEdit *edit;
        QLabel *error;
        Validator validator;
        const core::LocalizedText *errorText = nullptr;
        std::optional<int> errorNumber;
    };
    void drawErrors();
    QCoro::Task<> run();
    void setBusy(bool busy);
    bool validate();

    TextBinder *m_texts;
    QLabel *m_title;
    QVBoxLayout *m_body;
    QWidget *m_buttonRow;
    BusyButton *m_primary = nullptr;
    QPushButton *m_cancel = nullptr;
    QList<QPushButton *> m_extraButtons;
    Submit m_submit;
    QList<Field> m_fields;
    bool m_busy = false;
    bool m_closed = false;
    bool m_primaryEnabled = true;
};

} // namespace orvella::ui
