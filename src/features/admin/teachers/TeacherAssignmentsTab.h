#pragma once

#include "core/async/Guard.h"
#include "core/model/SchoolClass.h"
#include "core/model/Subject.h"
#include "core/model/UserRecord.h"
#include "features/admin/AdminScope.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvella::ui {
class AsyncContent;
class BusyButton;
class Chip;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::teachers {

// One teacher's classes and subjects, ticked on the school's lists and stored on the teacher's
// account document, where the teachers' own application reads them.
class TeacherAssignmentsTab : public QWidget {
    Q_OBJECT
public:
    // One class or subject offered for the selected teacher, in list order.
    struct Tick {
        QString id;
        std::optional<QString> name;
        bool ticked = false;
    };

    TeacherAssignmentsTab(AdminScope &scope, QString schoolId, QWidget *parent = nullptr);
    ~TeacherAssignmentsTab() override;

    // Drops the selected teacher and reads the three lists again.
    void reload();
    void selectTeacher(const QString &teacherId);
    void save();

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    std::optional<QString> selectedTeacher() const { return m_selected; }
    const QList<Tick> &classTicks() const { return m_classTicks; }
    const QList<Tick> &subjectTicks() const { return m_subjectTicks; }
    void setTicked(const QString &id, bool ticked);
    QComboBox *teacherBox() const { return m_teacherBox; }
    QPushButton *updateButton() const;
    // The reason saving is off, when a list could not be read.
    std::optional<QString> loadFailure() const { return m_failure; }

private:
    QCoro::Task<> load();
    QCoro::Task<> saveSelection(QString teacherId, QStringList classIds, QStringList subjectIds);
    void fillTeacherBox();
    void rebuildTicks();
    QWidget *tickArea(QList<Tick> &ticks, const QString &unnamed, const QString &none);
    void redraw();
    QString teacherName() const;

    AdminScope &m_scope;
    QString m_schoolId;
    ui::TextBinder *m_texts;
    QComboBox *m_teacherBox;
    QLabel *m_failureText;
    QPushButton *m_retryButton;
    QWidget *m_failureRow;
    ui::AsyncContent *m_content;
    QWidget *m_ticksHost;
    QVBoxLayout *m_ticksLayout;
    QLabel *m_classesHeading = nullptr;
    QLabel *m_subjectsHeading = nullptr;
    ui::BusyButton *m_updateButton;

    QList<model::UserRecord> m_teachers;
    QList<model::SchoolClass> m_classes;
    QList<model::Subject> m_subjects;
    std::optional<QString> m_failure;
    std::optional<QString> m_selected;
    QList<Tick> m_classTicks;
    QList<Tick> m_subjectTicks;
    bool m_loading = true;
    bool m_saving = false;
    core::async::Generation m_loadGeneration;
};

} // namespace orvella::features::admin::teachers
