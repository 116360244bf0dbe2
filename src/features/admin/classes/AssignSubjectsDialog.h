#pragma once

#include "core/model/SchoolClass.h"
#include "core/model/Subject.h"
#include "ui/FormDialog.h"

#include <QList>
#include <utility>

namespace orvella::ui {
class Chip;
}

namespace orvella::features::admin::classes {

// Which of the school's subjects a class teaches: one chip with a tick box per subject, in the
// order of the list given. When that list could not be read, nothing can be saved: an empty
// choice would wipe the class's subjects.
class AssignSubjectsDialog : public ui::FormDialog {
    Q_OBJECT
public:
    // Must not be a coroutine lambda (see FormDialog::Submit).
    using Save = std::function<QCoro::Task<Outcome>(QStringList subjectIds)>;

    AssignSubjectsDialog(core::LocaleProvider &locale, const model::SchoolClass &schoolClass,
                         const QList<model::Subject> &subjects, bool subjectsFailed, Save save,
                         QWidget *parent);

    // The chosen ids, in the order of the subject list.
    QStringList selectedIds() const;

private:
    QList<std::pair<QString, ui::Chip *>> m_chips;
};

} // namespace orvella::features::admin::classes
