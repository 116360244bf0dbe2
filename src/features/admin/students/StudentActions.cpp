/*
 * Runs each student action as a short chain. A plain method checks that the action is possible,
 * opens a dialog and returns at once; the dialog's button or answer then starts a coroutine, which
 * begins a store operation and hands it to write(). That helper awaits it, shows a failure as a
 * message and returns a bool, and on success the coroutine has the affected lists read again.
 * Access codes and parents go another way: their dialogs do the work and report back through a
 * callback or a signal. Coroutines that touch the page after a wait test a guard first.
 */
#include "AccessCodeDialog.h"
#include "ParentsDialog.h"
#include "StudentsPage.h"
#include "StudentsTexts.h"
#include "cloud/Clock.h"
#include "core/async/Detached.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/paging/PagedQuery.h"
#include "core/state/SchoolDataService.h"
#include "ui/ConfirmationDialog.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

// The page's actions on one student: adding, editing, archiving, unarchiving, deleting, and the
// access-code and parent dialogs. The page itself (lists, filter, tabs) is in StudentsPage.cpp.

namespace orvella::features::admin::students {

namespace {

using Outcome = ui::FormDialog::Outcome;

// Gives one of three results: the fallback alone when the error has no text; both joined by a
// space when there is a failure reason, so fallback "A" and text "B" become "A B"; otherwise the
// text alone.
QString errorText(std::exception_ptr error, const QString &fallback, const core::LocaleProvider &locale)
{
    const QString text = core::failureText(error, locale);
    if (text.isEmpty())
        return fallback;
    // A refusal or an outage gives only the reason: the message first says what could not be done.
    return core::failureReason(error) ? fallback + QLatin1Char(' ') + text : text;
}

cloud::CollectionPath studentsPath()
{
    return cloud::CollectionPath::parse(model::collection::students);
}

} // namespace

// Adding ------------------------------------------------------------------------------------------

void StudentsPage::addStudent()
{
    if (!m_schoolIdValid) {
        message(m_texts->text(texts::addMissingConfiguration));
        return;
    }
    if (!m_selectedClassId) {
        message(m_texts->text(texts::selectClassFirst));
        return;
    }
    // The class is fixed when the dialog opens. The read-only field below shows just its name;
    // what gets stored comes from these two copies.
    const QString classId = *m_selectedClassId;
    const QString className = classNameById(classId);
    auto *dialog = new ui::FormDialog(*m_scope.app.localeProvider, this);
    dialog->setObjectName(QStringLiteral("addStudentDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(texts::addNewStudent);
    QLineEdit *name = dialog->addTextField("studentNameField", nullptr, &texts::nameHint);
    auto *classBox = new QLineEdit(className);
    classBox->setObjectName(QStringLiteral("addingToClassField"));
    classBox->setReadOnly(true);
    dialog->addWidget(classBox, &texts::addingToClass);
    dialog->addCancelButton(texts::cancel);
    // The field is read when the button is pressed and its text is passed by value, so the
    // coroutine does not depend on the dialog's widgets, which are deleted once it closes.
    dialog->setPrimaryButton("saveStudentButton", texts::saveStudent, [this, name, classId, className] {
        return saveNewStudent(name->text(), classId, className);
    });
    dialog->open();
}

// The Outcome decides what happens to the dialog: Stay after an empty name, with nothing written,
// and Close after a write, even a failed one, which write() reports on the page. m_schoolId is
// dereferenced without a test, so a caller must check m_schoolIdValid first, as addStudent does.
QCoro::Task<ui::FormDialog::Outcome> StudentsPage::saveNewStudent(QString name, QString classId,
                                                                  QString className)
{
    const core::async::Guard guard(this);
    // Trimmed before the test, so a name made of blanks counts as empty.
    name = name.trimmed();
    if (name.isEmpty()) {
        message(m_texts->text(texts::enterName));
        co_return Outcome::Stay;
    }
    auto adding = addStudentDocument(name, classId, className, *m_schoolId);
    auto writing = write(std::move(adding), m_texts->text(texts::errorAdding),
                         QStringLiteral("Student '%1' added successfully to class '%2' for school '%3'.")
                             .arg(name, className, *m_schoolId));
    // The order matters: the page can go away during the await, so guard is tested after it and
    // before the reload.
    if (co_await std::move(writing) && guard)
        reloadVisibleList();
    co_return Outcome::Close;
}

// Waits for the access code and only then adds the document. If generating throws, nothing is
// added and the exception reaches write(), which awaits this task. The parameters are values
// because a coroutine copies those into its frame, while a reference could dangle after the first
// suspension.
QCoro::Task<> StudentsPage::addStudentDocument(QString name, QString classId, QString className,
                                               QString schoolId)
{
    // Store and time are taken before the wait, so nothing after the first co_await reads a member
    // of the page. The one time also makes createdAt and studentCodeGeneratedAt equal.
    cloud::DocumentStore &store = *m_scope.app.store;
    const cloud::Timestamp now = m_scope.app.clock->now();
    auto generating = m_codes.generate(schoolId);
    const QString code = co_await std::move(generating);
    model::Student student;
    student.studentName = name;
    student.classId = classId;
    student.className = className;
    student.studentAccessCode = code;
    student.studentCodeGeneratedAt = now;
    student.createdAt = now;
    student.status = model::studentStatus::active;
    student.schoolId = schoolId;
    auto adding = store.add(studentsPath(), student.toFields());
    co_await std::move(adding);
}

// Turns a failed operation into a message. A QCoro::Task keeps its exception until it is awaited,
// so the exception surfaces at the co_await inside the try and callers need to look only at the
// bool. An empty done logs nothing, which is what archive asks for with {}.
QCoro::Task<bool> StudentsPage::write(QCoro::Task<> operation, QString fallback, QString done)
{
    const core::async::Guard guard(this);
    // Fetched before the wait, so the catch block can build its text without going through the
    // page.
    const core::LocaleProvider &locale = m_texts->locale();
    // Optional rather than a plain string, so that even an empty error text still counts as a
    // failure.
    std::optional<QString> failure;
    try {
        co_await std::move(operation);
    } catch (...) {
        failure = errorText(std::current_exception(), fallback, locale);
    }
    if (!failure && !done.isEmpty())
        core::log::line(done);
    // The message needs a living page, the log line above does not: a success is logged even if
    // the page has gone in the meantime.
    if (failure && guard)
        message(*failure);
    co_return !failure;
}

// Editing -----------------------------------------------------------------------------------------

void StudentsPage::editStudent(const model::Student &student)
{
    if (!m_schoolIdValid) {
        message(m_texts->text(texts::editMissingConfiguration));
        return;
    }
    // Without classes the picker would have nothing to offer. Loading is started and this request
    // is dropped, so the user has to choose the action again once the classes are there.
    if (m_classes.isEmpty()) {
        message(m_texts->text(texts::classesLoading));
        core::async::startDetached(reloadClasses(), QStringLiteral("StudentsPage"));
        return;
    }
    auto *dialog = new ui::FormDialog(*m_scope.app.localeProvider, this);
    dialog->setObjectName(QStringLiteral("editStudentDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(texts::editTitle);
    QLineEdit *name = dialog->addTextField("studentNameField", nullptr, &texts::nameHint);
    name->setText(student.studentName.value_or(QString()));
    QComboBox *picker = classPicker(student.classId);
    dialog->addWidget(picker, &texts::selectClass);
    dialog->addCancelButton(texts::cancel);
    // With nothing picked, currentData() is an invalid QVariant and its string is empty, which
    // saveEdit answers with a message and Stay. The student is captured by copy, as the reference
    // passed in need not outlive this call.
    dialog->setPrimaryButton("saveChangesButton", texts::saveChanges, [this, student, name, picker] {
        return saveEdit(student, name->text(), picker->currentData().toString());
    });
    dialog->open();
}

QCoro::Task<ui::FormDialog::Outcome> StudentsPage::saveEdit(model::Student student, QString name,
                                                            QString classId)
{
    const core::async::Guard guard(this);
    name = name.trimmed();
    if (name.isEmpty() || classId.isEmpty()) {
        message(m_texts->text(texts::enterNameAndClass));
        co_return Outcome::Stay;
    }
    const QString className = classNameById(classId);
    // These fields go in pairs and must change together: the lower-case name follows the name, as
    // "ann lee" follows "Ann Lee", and className follows classId, because StudentRow shows the
    // stored className without looking it up.
    auto updating = m_scope.app.store->update(studentsPath().document(student.id),
                                              {{model::field::studentName, cloud::Value(name)},
                                               {model::field::studentNameLower, cloud::Value(name.toLower())},
                                               {model::field::classId, cloud::Value(classId)},
                                               {model::field::className, cloud::Value(className)}});
    auto writing = write(
        std::move(updating), m_texts->text(texts::errorUpdating),
        QStringLiteral("Student '%1' updated successfully.").arg(student.studentName.value_or(QString())));
    if (co_await std::move(writing) && guard)
        reloadVisibleList();
    co_return Outcome::Close;
}

// Archiving, unarchiving, deleting ----------------------------------------------------------------

void StudentsPage::archiveStudent(const model::Student &student)
{
    if (!m_schoolIdValid) {
        message(m_texts->text(texts::actionNotAllowed));
        return;
    }
    const ui::TextBinder &t = *m_texts;
    ui::ConfirmationDialog::ask(
        this,
        {t(texts::archiveTitle), t(texts::archiveText).arg(t.isolate(nameOf(student))),
         t(texts::archiveStudent), t(texts::cancel), false},
        [this, student](bool confirmed) {
            // The callback cannot await, so the task is started detached. It takes its own copy of
            // the student, which stays valid after the callback returns.
            if (confirmed)
                core::async::startDetached(archive(student), QStringLiteral("StudentsPage"));
        });
}

QCoro::Task<> StudentsPage::archive(model::Student student)
{
    const core::async::Guard guard(this);
    const QString name = nameOf(student);
    // Status and time go into one update. unarchive undoes both the same way, setting the status
    // back and deleting archivedAt.
    auto updating =
        m_scope.app.store->update(studentsPath().document(student.id),
                                  {{model::field::status, cloud::Value(model::studentStatus::archived)},
                                   {model::field::archivedAt, cloud::Value(m_scope.app.clock->now())}});
    auto writing =
        write(std::move(updating), m_texts->text(texts::errorArchiving).arg(m_texts->isolate(name)), {});
    if (!co_await std::move(writing) || !guard)
        co_return;
    message(m_texts->text(texts::archived).arg(m_texts->isolate(name)), ui::MessageKind::Removal);
    // The student leaves one list and enters the other, so both are out of date.
    resetBoth();
}

void StudentsPage::unarchiveStudent(const model::Student &student)
{
    if (!m_schoolIdValid) {
        message(m_texts->text(texts::actionNotAllowed));
        return;
    }
    if (m_classes.isEmpty()) {
        message(m_texts->text(texts::unarchiveClassesLoading));
        core::async::startDetached(reloadClasses(), QStringLiteral("StudentsPage"));
        return;
    }
    auto *dialog = new ui::FormDialog(*m_scope.app.localeProvider, this);
    dialog->setObjectName(QStringLiteral("unarchiveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString name = nameOf(student);
    ui::TextBinder *t = m_texts;
    // This title has an argument to fill in, so it is given as a function. It captures the binder
    // and a copy of the name, not the page.
    dialog->setTitle([t, name] { return t->text(texts::unarchiveTitle).arg(t->isolate(name)); });
    dialog->addText([t] { return t->text(texts::unarchiveText); });
    QComboBox *picker = classPicker(std::nullopt);
    dialog->addWidget(picker, &texts::assignToClass);
    dialog->addCancelButton(texts::cancel);
    dialog->setPrimaryButton("unarchiveButton", texts::unarchiveAndAssign, [this, student, picker] {
        return unarchive(student, picker->currentData().toString());
    });
    // The button starts disabled and is switched on only by a change of index. This relies on
    // classPicker(std::nullopt) leaving nothing selected, since a class already chosen would send
    // no signal. Index -1 means no selection and disables the button again.
    dialog->setPrimaryEnabled(false);
    connect(picker, &QComboBox::currentIndexChanged, dialog,
            [dialog](int index) { dialog->setPrimaryEnabled(index >= 0); });
    dialog->open();
}

// classId is not tested here, unlike in saveEdit: the disabled button is what keeps an empty
// choice from getting this far.
QCoro::Task<ui::FormDialog::Outcome> StudentsPage::unarchive(model::Student student, QString classId)
{
    const core::async::Guard guard(this);
    const QString name = nameOf(student);
    const QString className = classNameById(classId);
    auto updating =
        m_scope.app.store->update(studentsPath().document(student.id),
                                  {{model::field::status, cloud::Value(model::studentStatus::active)},
                                   {model::field::classId, cloud::Value(classId)},
                                   {model::field::className, cloud::Value(className)},
                                   {model::field::archivedAt, cloud::Value::deleteField()}});
    auto writing = write(std::move(updating), m_texts->text(texts::errorUnarchiving),
                         QStringLiteral("Student '%1' unarchived to class '%2'.").arg(name, className));
    if (co_await std::move(writing) && guard) {
        message(m_texts->text(texts::unarchived).arg(m_texts->isolate(name)), ui::MessageKind::Success);
        resetBoth();
    }
    co_return Outcome::Close;
}

void StudentsPage::deleteStudent(const model::Student &student)
{
    if (!m_schoolIdValid) {
        message(m_texts->text(texts::actionNotAllowed));
        return;
    }
    const ui::TextBinder &t = *m_texts;
    ui::ConfirmationDialog::ask(this,
                                {t(texts::deleteTitle), t(texts::deleteText).arg(t.isolate(nameOf(student))),
                                 t(texts::deletePermanently), t(texts::cancel), true},
                                [this, student](bool confirmed) {
                                    if (confirmed)
                                        core::async::startDetached(remove(student),
                                                                   QStringLiteral("StudentsPage"));
                                });
}

QCoro::Task<> StudentsPage::remove(model::Student student)
{
    const core::async::Guard guard(this);
    const QString name = nameOf(student);
    auto deleting = m_scope.app.store->remove(studentsPath().document(student.id));
    auto writing = write(std::move(deleting), m_texts->text(texts::errorDeleting).arg(m_texts->isolate(name)),
                         QStringLiteral("Archived student '%1' PERMANENTLY DELETED successfully.").arg(name));
    if (!co_await std::move(writing) || !guard)
        co_return;
    message(m_texts->text(texts::deleted).arg(m_texts->isolate(name)), ui::MessageKind::Removal);
    // StudentRow offers deletion for archived students only, so the active list is left as it is.
    // The reset comes before the first page is asked for again.
    m_archived->reset();
    readFirstPage(ArchivedTab);
}

// Access code and parents -------------------------------------------------------------------------

void StudentsPage::openAccessCode(const cloud::DocumentSnapshot &document)
{
    if (!m_schoolIdValid) {
        message(m_texts->text(texts::actionNotAllowed));
        return;
    }
    auto *dialog = new AccessCodeDialog(m_scope.app, m_codes, m_schoolId, document, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A plain callback is not disconnected when the page is destroyed. The QPointer turns null at
    // that moment, and the callback then does nothing.
    const QPointer<StudentsPage> page(this);
    dialog->setOnCodeReplaced([page](const QString &studentId, const QString &code, cloud::Timestamp at) {
        if (page)
            page->showNewCode(studentId, code, at);
    });
    dialog->open();
}

// Both lists are searched because the access-code button appears on active and archived rows
// alike. An id found in neither changes nothing.
void StudentsPage::showNewCode(const QString &studentId, const QString &code, cloud::Timestamp at)
{
    // The lists are read once, not watched: the row takes what the dialog stored, on every backend.
    for (core::PagedQuery *pager : {m_active, m_archived}) {
        for (const cloud::DocumentSnapshot &document : pager->documents()) {
            if (document.id() != studentId)
                continue;
            // A row is replaced as a whole: its data is copied, three fields are overwritten and
            // the rest is kept. The parent links are emptied along with the new code, so a
            // StudentRow built from it shows no parent indicator.
            cloud::ValueMap data = document.data();
            data.insert(model::field::studentAccessCode, cloud::Value(code));
            data.insert(model::field::linkedParentUids, cloud::Value(cloud::ValueArray{}));
            data.insert(model::field::studentCodeGeneratedAt, cloud::Value(at));
            // Replacing can alter the list being walked, so the break must follow at once. It ends
            // only the inner loop, and the other list is still searched.
            pager->replaceDocument(cloud::DocumentSnapshot(document.path(), true, std::move(data)));
            break;
        }
    }
}

void StudentsPage::openParents(const cloud::DocumentSnapshot &document)
{
    auto *dialog = new ParentsDialog(m_scope.app, m_schoolId.value_or(QString()), document, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A connection with the page as receiver ends when the page is destroyed, so no QPointer is
    // needed here.
    connect(dialog, &ParentsDialog::parentDeleted, this, &StudentsPage::reloadVisibleList);
    dialog->open();
}

} // namespace orvella::features::admin::students
