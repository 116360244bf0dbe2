#pragma once

#include "core/l10n/LocalizedText.h"
#include "core/model/Student.h"
#include "ui/Card.h"
#include "ui/Icons.h"

class QLabel;
class QToolButton;

namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::admin::students {

// One student of a list: the position badge, the name, the class, the access code (edit mode only),
// the linked-parents indicator and the row's actions, all enabled only in edit mode.
class StudentRow : public ui::Card {
    Q_OBJECT
public:
    StudentRow(model::Student student, int index, bool editMode, const ui::TextBinder &texts,
               QWidget *parent = nullptr);

    const model::Student &student() const { return m_student; }

Q_SIGNALS:
    void manageCodeRequested();
    void parentsRequested();
    void editRequested();
    void archiveRequested();
    void unarchiveRequested();
    void deleteRequested();

private:
    QToolButton *addAction(const char *objectName, const core::LocalizedText &hint, ui::IconName icon,
                           const QColor &colour, bool enabled);

    model::Student m_student;
    const ui::TextBinder &m_texts;
};

} // namespace orvella::features::admin::students
