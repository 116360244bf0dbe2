#pragma once

#include "core/model/Subject.h"
#include "ui/Card.h"

class QLabel;
class QToolButton;

namespace orvella::core {
class LocaleProvider;
}

namespace orvella::features::admin::classes {

// One subject of the list: its icon and name and, in edit mode only, its rename and delete buttons.
class SubjectCard : public ui::Card {
    Q_OBJECT
public:
    SubjectCard(core::LocaleProvider &locale, const model::Subject &subject, QWidget *parent = nullptr);

    const model::Subject &subject() const { return m_subject; }
    void setEditMode(bool editMode);

Q_SIGNALS:
    void renameRequested();
    void deleteRequested();

private:
    model::Subject m_subject;
    QToolButton *m_rename;
    QToolButton *m_delete;
};

} // namespace orvella::features::admin::classes
