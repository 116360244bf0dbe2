#pragma once

#include <QObject>

namespace orvella::features::admin {

// The panel-wide switch between view mode (nothing can be changed) and edit mode. Section pages
// read isEditMode() whenever they draw and redraw on changed(); only the dashboard switches it.
class EditModeProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isEditMode() const { return m_editMode; }
    void setEditMode(bool editMode)
    {
        if (editMode == m_editMode)
            return;
        m_editMode = editMode;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool m_editMode = false;
};

} // namespace orvella::features::admin
