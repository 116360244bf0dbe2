/*
 * Builds a dialog with one text field whose primary button passes the trimmed text to the caller's
 * save action and returns that action's task to the form.
 */
#include "NameDialog.h"

#include "ClassesTexts.h"

#include <QLineEdit>

namespace orvella::features::admin::classes {

NameDialog::NameDialog(core::LocaleProvider &locale, const Spec &spec, const QString &initialName, Save save,
                       QWidget *parent)
    : ui::FormDialog(locale, parent)
{
    setObjectName(QString::fromLatin1(spec.objectName));
    setTitle(*spec.title);
    m_field = addTextField("nameField", nullptr, spec.hint);
    m_field->setText(initialName);
    addCancelButton(texts::cancel);
    // The field is read on submit, so " Math " arrives as "Math".
    setPrimaryButton("saveButton", *spec.saveText,
                     [this, save = std::move(save)] { return save(m_field->text().trimmed()); });
}

} // namespace orvella::features::admin::classes
