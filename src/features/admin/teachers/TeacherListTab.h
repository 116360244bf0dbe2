/*
 * Declares the live teacher list tab, which keeps the last query answer and the last error side by
 * side and derives its rows and view from them. The public methods open the dialogs; the private
 * coroutines behind them do the writing and report whether a form may close.
 */
#pragma once

#include "cloud/CloudError.h"
#include "cloud/ListenerRegistration.h"
#include "core/model/UserRecord.h"
#include "features/admin/AdminScope.h"
#include "ui/FormDialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvella::ui {
class AsyncContent;
class CardColumn;
class FloatingActionButton;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::teachers {

class TeacherRow;

// The school's teachers, live: every change of the stored accounts redraws the list. Adding and
// deleting are requests that the backend carries out; renaming writes the teacher's document.
class TeacherListTab : public QWidget {
    Q_OBJECT
public:
    // The scope is kept by reference and must outlive the tab. The callback runs after a creation
    // or deletion request was stored, not after a rename, and is called without a check, so it
    // must not be empty.
    TeacherListTab(AdminScope &scope, QString schoolId, std::function<void()> onTeachersChanged,
                   QWidget *parent = nullptr);
    ~TeacherListTab() override;

    void openAddDialog();
    void openEditDialog(const model::UserRecord &teacher);
    void askDelete(const model::UserRecord &teacher);

    // The pointers hold only until the next rebuild, which a snapshot, a mode change or new texts
    // can trigger.
    QList<TeacherRow *> rows() const { return m_rows; }
    ui::AsyncContent *content() const { return m_content; }
    QWidget *addButton() const;

private:
    using Outcome = ui::FormDialog::Outcome;

    void listen();
    void received(QList<model::UserRecord> teachers);
    void failed(const cloud::CloudError &error);
    void rebuildRows();
    void redraw();

    QCoro::Task<Outcome> requestTeacher(QString name, QString email);
    QCoro::Task<Outcome> renameTeacher(QString teacherId, std::optional<QString> current, QString name);
    QCoro::Task<> requestDeletion(QString teacherId, QString name);

    AdminScope &m_scope;
    QString m_schoolId;
    std::function<void()> m_onTeachersChanged;
    ui::TextBinder *m_texts;
    ui::AsyncContent *m_content;
    ui::CardColumn *m_column;
    QList<TeacherRow *> m_rows;
    ui::FloatingActionButton *m_addButton;
    cloud::ListenerRegistration m_listener;
    std::optional<QList<model::UserRecord>> m_teachers; // none until the first answer
    // Set by failed() and reset by received().
    std::optional<cloud::CloudError> m_error;
};

} // namespace orvella::features::admin::teachers
