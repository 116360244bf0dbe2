#pragma once

#include "ui/FormDialog.h"

namespace orvella::features::admin::classes {

// One name field and a save action: adding or renaming a class or a subject. The action gets the
// trimmed text and decides itself what an empty or unchanged name means.
class NameDialog : public ui::FormDialog {
    Q_OBJECT
public:
    // Must not be a coroutine lambda (see FormDialog::Submit).
    using Save = std::function<QCoro::Task<Outcome>(QString trimmedName)>;

    struct Spec {
        const char *objectName;
        const core::LocalizedText *title;
        const core::LocalizedText *hint;
        const core::LocalizedText *saveText;
    };

    NameDialog(core::LocaleProvider &locale, const Spec &spec, const QString &initialName, Save save,
               QWidget *parent);

    QLineEdit *nameField() const { return m_field; }

private:
    QLineEdit *m_field;
};

} // namespace orvella::features::admin::classes
