#pragma once

#include "core/async/Guard.h"
#include "core/model/UserRecord.h"
#include "features/admin/AdminScope.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;

namespace orvella::ui {
class AsyncContent;
class BusyButton;
class CardColumn;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::teachers {

// Which teachers moderate the school's chats. A moderator keeps the teacher role and carries a
// flag on the account document. `onTeachersChanged` runs after every change and must read this tab
// again (the teachers page's does, with its other tabs).
class ModeratorsTab : public QWidget {
    Q_OBJECT
public:
    ModeratorsTab(AdminScope &scope, QString schoolId, std::function<void()> onTeachersChanged,
                  QWidget *parent = nullptr);
    ~ModeratorsTab() override;

    // Reads the teachers and the moderators again.
    void reload();
    void promoteSelected();
    void removeModerator(const QString &teacherId);

    bool isLoading() const { return m_loading; }
    const QList<model::UserRecord> &moderators() const { return m_moderators; }
    QComboBox *candidateBox() const { return m_candidates; }
    QWidget *setButton() const;

private:
    QCoro::Task<> load();
    QCoro::Task<> setModerator(QString teacherId, bool moderator);
    void fillCandidates();
    void rebuildCards();
    void redraw();

    AdminScope &m_scope;
    QString m_schoolId;
    std::function<void()> m_onTeachersChanged;
    ui::TextBinder *m_texts;
    ui::AsyncContent *m_content;
    QComboBox *m_candidates;
    ui::BusyButton *m_setButton;
    ui::AsyncContent *m_moderatorList;
    ui::CardColumn *m_column;

    QList<model::UserRecord> m_teachers;
    QList<model::UserRecord> m_moderators;
    std::optional<QString> m_selected;
    QSet<QString> m_removing; // moderators whose removal is being written
    bool m_loading = true;
    bool m_promoting = false;
    core::async::Generation m_loadGeneration;
};

} // namespace orvella::features::admin::teachers
