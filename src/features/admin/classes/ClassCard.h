#pragma once

#include "core/model/SchoolClass.h"
#include "ui/Card.h"

class QLabel;
class QToolButton;

namespace orvella::core {
class LocaleProvider;
}

namespace orvella::ui {
class PositionBadge;
class ProgressRing;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::classes {

// One class in the grid: its position and name, then the four class actions, which work only in
// edit mode. While a sync request runs, a small ring stands in place of the sync button.
class ClassCard : public ui::Card {
    Q_OBJECT
public:
    ClassCard(core::LocaleProvider &locale, const model::SchoolClass &schoolClass, int position,
              QWidget *parent = nullptr);

    const model::SchoolClass &schoolClass() const { return m_class; }
    void setEditMode(bool editMode);
    void setSyncRunning(bool running);
    bool isSyncRunning() const;
    // The name as shown, before any cut for the width.
    QString displayName() const;

Q_SIGNALS:
    void syncRequested();
    void assignRequested();
    void renameRequested();
    void deleteRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *addAction(const char *objectName, const QIcon &icon);
    void drawName();

    model::SchoolClass m_class;
    ui::TextBinder *m_texts;
    ui::PositionBadge *m_badge;
    QLabel *m_name;
    QToolButton *m_sync;
    ui::ProgressRing *m_syncRing;
    QList<QToolButton *> m_actions;
};

} // namespace orvella::features::admin::classes
