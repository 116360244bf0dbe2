#pragma once

#include "core/async/Guard.h"
#include "core/model/SchoolClass.h"
#include "core/model/Subject.h"
#include "features/admin/AdminScope.h"
#include "ui/FormDialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>
#include <chrono>
#include <optional>

namespace orvella::ui {
class AsyncContent;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::classes {

class ClassCard;
class ClassCardGrid;

// The school's classes as cards, with their actions: rename, delete, assign subjects and start a
// group-chat sync. Every change is read back through a cleared cache, so the cards show what is
// stored.
class ClassesTab : public QWidget {
    Q_OBJECT
public:
    // The sync ring stays this long after the request has finished.
    static constexpr std::chrono::milliseconds syncSettleTime{2000};

    explicit ClassesTab(AdminScope &scope, QWidget *parent = nullptr);
    ~ClassesTab() override;

    void openAddDialog();

    bool isLoading() const { return m_loading; }
    bool isListPending() const { return !m_classes.has_value(); }
    QList<ClassCard *> cards() const { return m_cards; }

private:
    using Outcome = ui::FormDialog::Outcome;

    QCoro::Task<> start();
    QCoro::Task<> loadClasses();
    void reload();
    void rebuildCards();
    void redraw();
    bool isEditMode() const;

    void openRenameDialog(const model::SchoolClass &schoolClass);
    void openAssignDialog(const model::SchoolClass &schoolClass);
    void askDelete(const model::SchoolClass &schoolClass);
    QCoro::Task<Outcome> addClass(QString name);
    QCoro::Task<Outcome> renameClass(QString classId, QString currentName, QString name);
    QCoro::Task<Outcome> saveSubjects(QString classId, QStringList subjectIds);
    QCoro::Task<> deleteClass(QString classId);
    QCoro::Task<> syncClass(QString classId, QString className);
    // After a class write landed: the cache no longer holds the truth.
    void classesChanged();

    AdminScope &m_scope;
    ui::TextBinder *m_texts;
    ui::AsyncContent *m_content;
    ClassCardGrid *m_grid;
    QList<ClassCard *> m_cards;

    bool m_loading = true;
    std::optional<QString> m_schoolId;
    std::optional<QList<model::SchoolClass>> m_classes; // none while the list is pending
    QList<model::Subject> m_subjects;                   // read once, at the start
    bool m_subjectsFailed = false;
    QSet<QString> m_syncing; // class ids with a sync request under way or settling
    core::async::Generation m_listGeneration;
};

} // namespace orvella::features::admin::classes
