#pragma once

#include "core/model/UserRecord.h"
#include "ui/Card.h"

class QToolButton;

namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::admin::teachers {

// One teacher of the list: the position badge, the name, the e-mail address (edit mode only) and
// the edit and delete buttons (enabled in edit mode only).
class TeacherRow : public ui::Card {
    Q_OBJECT
public:
    TeacherRow(model::UserRecord teacher, int position, bool editMode, const ui::TextBinder &texts,
               QWidget *parent = nullptr);

    const model::UserRecord &teacher() const { return m_teacher; }

Q_SIGNALS:
    void editRequested();
    void deleteRequested();

private:
    model::UserRecord m_teacher;
};

} // namespace orvella::features::admin::teachers
