#pragma once

#include "AccessCodeGenerator.h"
#include "core/async/Guard.h"
#include "core/model/SchoolClass.h"
#include "core/model/Student.h"
#include "features/admin/AdminScope.h"
#include "ui/FormDialog.h"
#include "ui/MessageKind.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QComboBox;
class QStackedWidget;
class QTabBar;

namespace orvella::core {
class PagedQuery;
}
namespace orvella::ui {
class AsyncContent;
class FloatingActionButton;
class PagedList;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::students {

// The school's students: the active ones of one chosen class and the archived ones of the whole
// school, each read 20 at a time as the list scrolls; adding, editing, archiving, unarchiving and
// deleting archived students, and from each row its access code and linked parents.
class StudentsPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { ActiveTab = 0, ArchivedTab = 1 };

    explicit StudentsPage(AdminScope &scope, QWidget *parent = nullptr);
    ~StudentsPage() override;

    bool isLoading() const { return m_loading; }
    bool isSchoolIdValid() const { return m_schoolIdValid; }
    const QList<model::SchoolClass> &classes() const { return m_classes; }
    void selectClass(const QString &classId);
    void selectTab(Tab tab);
    core::PagedQuery &pager(Tab tab) const { return tab == ActiveTab ? *m_active : *m_archived; }
    ui::PagedList *list(Tab tab) const { return tab == ActiveTab ? m_activeList : m_archivedList; }

    // Resets the list of the visible tab and reads its first page again.
    void reloadVisibleList();

    void addStudent();
    void editStudent(const model::Student &student);
    void archiveStudent(const model::Student &student);
    void unarchiveStudent(const model::Student &student);
    void deleteStudent(const model::Student &student);
    void openAccessCode(const cloud::DocumentSnapshot &document);
    // Shows a student's new code (and no linked parents) in its row at once.
    void showNewCode(const QString &studentId, const QString &code, cloud::Timestamp at);
    void openParents(const cloud::DocumentSnapshot &document);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void redraw();
    QWidget *makeRow(const cloud::DocumentSnapshot &document, int index);
    QCoro::Task<> start();
    QCoro::Task<> reloadClasses();
    void readFirstPage(Tab tab);
    void resetBoth();
    std::optional<cloud::Query> activeQuery() const;
    cloud::Query archivedQuery() const;
    QString classNameOf(const model::SchoolClass &schoolClass) const;
    // The class's name as a student document keeps it ("Unnamed Class" for a class without one).
    QString classNameById(const QString &classId) const;
    void fillClassChoices(QComboBox *box, const std::optional<QString> &selected) const;
    QString nameOf(const model::Student &student) const;
    void message(const QString &text, ui::MessageKind kind = ui::MessageKind::Failure);
    QComboBox *classPicker(const std::optional<QString> &selected) const;

    QCoro::Task<ui::FormDialog::Outcome> saveNewStudent(QString name, QString classId, QString className);
    QCoro::Task<> addStudentDocument(QString name, QString classId, QString className, QString schoolId);
    // Awaits one write. On success logs `done` (when given) and answers true; on failure shows the
    // error's text, or `fallback` when it has none, while the page is there, and answers false.
    QCoro::Task<bool> write(QCoro::Task<> operation, QString fallback, QString done);
    QCoro::Task<ui::FormDialog::Outcome> saveEdit(model::Student student, QString name, QString classId);
    QCoro::Task<> archive(model::Student student);
    QCoro::Task<ui::FormDialog::Outcome> unarchive(model::Student student, QString classId);
    QCoro::Task<> remove(model::Student student);

    AdminScope &m_scope;
    ui::TextBinder *m_texts;
    AccessCodeGenerator m_codes;
    bool m_loading = true;
    bool m_schoolIdValid = false;
    bool m_firstStartPending = true;
    std::optional<QString> m_schoolId;
    QList<model::SchoolClass> m_classes;
    std::optional<QString> m_selectedClassId;
    Tab m_tab = ActiveTab;

    core::PagedQuery *m_active;
    core::PagedQuery *m_archived;
    ui::AsyncContent *m_states;
    QWidget *m_content;
    QWidget *m_filterBox;
    QComboBox *m_filter;
    QTabBar *m_tabs;
    QStackedWidget *m_lists;
    ui::PagedList *m_activeList;
    ui::PagedList *m_archivedList;
    ui::FloatingActionButton *m_fab;
};

} // namespace orvella::features::admin::students
