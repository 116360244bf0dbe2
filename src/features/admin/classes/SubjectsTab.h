#pragma once

#include "cloud/DocumentStore.h"
#include "core/model/Subject.h"
#include "features/admin/AdminScope.h"
#include "ui/FormDialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace orvella::ui {
class AsyncContent;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::classes {

class SubjectCard;

// The school's subjects as a live list: what anyone adds, renames or deletes shows by itself.
// Subject changes leave the school data cache alone.
class SubjectsTab : public QWidget {
    Q_OBJECT
public:
    explicit SubjectsTab(AdminScope &scope, QWidget *parent = nullptr);
    ~SubjectsTab() override;

    void openAddDialog();

    bool isLoading() const { return m_loading; }
    QList<SubjectCard *> cards() const { return m_cards; }

private:
    using Outcome = ui::FormDialog::Outcome;

    void start();
    void showSubjects(const cloud::QuerySnapshot &documents);
    void redraw();

    void openRenameDialog(const model::Subject &subject);
    void askDelete(const model::Subject &subject);
    QCoro::Task<Outcome> addSubject(QString name);
    QCoro::Task<Outcome> renameSubject(QString subjectId, QString currentName, QString name);
    QCoro::Task<> deleteSubject(QString subjectId);

    AdminScope &m_scope;
    ui::TextBinder *m_texts;
    ui::AsyncContent *m_content;
    QWidget *m_listContent;
    QVBoxLayout *m_listLayout;
    QList<SubjectCard *> m_cards;

    bool m_loading = true;
    std::optional<QString> m_schoolId;
    std::optional<QList<model::Subject>> m_subjects; // none until the first result
    cloud::ListenerRegistration m_listener;
};

} // namespace orvella::features::admin::classes
