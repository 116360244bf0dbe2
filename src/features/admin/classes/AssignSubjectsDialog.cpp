/*
 * Builds a form from a class and the school's subjects, and hands the ticked ids to the save
 * callback. The constructor takes one of three paths: an error text when the subjects could not be
 * read, a notice when there are none, or a chip for each subject. Only the last path fills the id
 * and chip pairs that are read back when the user saves.
 */
#include "AssignSubjectsDialog.h"

#include "ClassesTexts.h"
#include "ui/Chip.h"
#include "ui/FlowLayout.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QLabel>

namespace orvella::features::admin::classes {

AssignSubjectsDialog::AssignSubjectsDialog(core::LocaleProvider &locale,
                                           const model::SchoolClass &schoolClass,
                                           const QList<model::Subject> &subjects, bool subjectsFailed,
                                           Save save, QWidget *parent)
    : ui::FormDialog(locale, parent)
{
    setObjectName(QStringLiteral("assignSubjectsDialog"));
    // Copied so that the title closure can run again later without relying on the caller's class
    // object.
    const std::optional<QString> name = schoolClass.name;
    setTitle([this, name] {
        return texts()
            .text(texts::assignSubjectsTo)
            .arg(texts().isolate(name ? *name : texts().text(texts::unnamedClass)));
    });
    // Tested before the empty case, because a failed read may also come with an empty list.
    if (subjectsFailed) {
        QLabel *error = addText([this] { return texts().text(texts::subjectsNotLoaded); });
        error->setObjectName(QStringLiteral("subjectsError"));
        ui::Theme::setTextRole(error, "error");
    } else if (subjects.isEmpty()) {
        addText([this] {
            return texts().text(texts::noSubjectsCreated);
        })->setObjectName(QStringLiteral("noSubjectsText"));
    } else {
        auto *chips = new QWidget;
        chips->setObjectName(QStringLiteral("subjectChips"));
        auto *flow = new ui::FlowLayout(chips);
        for (const model::Subject &subject : subjects) {
            auto *chip = new ui::Chip(QString(), chips);
            chip->setObjectName(QStringLiteral("subjectChip_") + subject.id);
            chip->setTickBox(true);
            chip->setSelected(schoolClass.assignedSubjectIds.contains(subject.id));
            // The closure keeps its own copy of the name, since the loop variable refers into the
            // caller's list.
            const std::optional<QString> subjectName = subject.name;
            this->texts().onChange([this, chip, subjectName] {
                chip->setText(subjectName ? *subjectName : texts().text(texts::unnamedSubject));
            });
            flow->addWidget(chip);
            m_chips.append({subject.id, chip});
        }
        addWidget(chips);
    }
    addCancelButton(texts::cancel);
    setPrimaryButton("saveButton", texts::save,
                     [this, save = std::move(save)] { return save(selectedIds()); });
    // An unread list is not an empty one: saving it would drop every subject of the class.
    setPrimaryEnabled(!subjectsFailed);
}

// Reads the chips at the moment of the call. With subjects a, b, c and a class assigned c and a,
// the untouched dialog gives a, c: list order, not the stored order.
QStringList AssignSubjectsDialog::selectedIds() const
{
    QStringList ids;
    for (const auto &[id, chip] : m_chips) {
        if (chip->isSelected())
            ids.append(id);
    }
    return ids;
}

} // namespace orvella::features::admin::classes
