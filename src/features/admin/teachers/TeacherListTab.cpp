/*
 * Shows a school's teacher accounts from a live store query and lets an administrator add, rename
 * and delete them. Snapshots and errors arrive through listen() in received() or failed(), which
 * keep the state that rebuildRows() turns into cards and redraw() turns into a loading, empty,
 * error or list view. The dialogs open only in edit mode and hand their input to coroutines that
 * write to the store. Those coroutines leave the row list alone, because a stored change comes
 * back through the query. Each takes a guard before it waits and checks it before using the tab
 * again.
 */
#include "TeacherListTab.h"

#include "TeacherRow.h"
#include "TeachersTexts.h"
#include "cloud/Clock.h"
#include "cloud/CloudError.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolDataService.h"
#include "core/tasks/TaskRequest.h"
#include "features/admin/EditModeProvider.h"
#include "ui/AsyncContent.h"
#include "ui/CardColumn.h"
#include "ui/ConfirmationDialog.h"
#include "ui/FloatingActionButton.h"
#include "ui/Icons.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvella::features::admin::teachers {

namespace {

const QString context = QStringLiteral("TeacherListTab");
// Room below the last card, so that the floating button never covers it.
constexpr int bottomSpace = 96;

// The document id is the account's uid, so the id of a listed record can be passed here as it is.
cloud::DocumentPath userPath(const QString &uid)
{
    return cloud::CollectionPath::parse(model::collection::users).document(uid);
}

} // namespace

TeacherListTab::TeacherListTab(AdminScope &scope, QString schoolId, std::function<void()> onTeachersChanged,
                               QWidget *parent)
    : QWidget(parent), m_scope(scope), m_schoolId(std::move(schoolId)),
      m_onTeachersChanged(std::move(onTeachersChanged)),
      m_texts(new ui::TextBinder(*scope.app.localeProvider, this)), m_content(new ui::AsyncContent(this)),
      m_column(new ui::CardColumn(bottomSpace))
{
    setObjectName(QStringLiteral("teacherListTab"));
    m_content->setObjectName(QStringLiteral("teachersContent"));
    m_column->setObjectName(QStringLiteral("teachersScroll"));
    m_content->setContent(m_column);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    // A child of the tab but not part of its layout, so the list keeps the whole area and the
    // button lies over it.
    m_addButton = new ui::FloatingActionButton(this);
    m_addButton->setObjectName(QStringLiteral("addTeacherButton"));
    m_addButton->setIcon(ui::Icons::icon(ui::IconName::Add, QColor(Qt::white)));
    connect(m_addButton, &QPushButton::clicked, this, &TeacherListTab::openAddDialog);

    // A row takes the edit mode once, in its constructor, so redraw() alone would leave the old
    // rows with the wrong buttons and e-mail line.
    connect(&scope.editMode, &EditModeProvider::changed, this, [this] {
        rebuildRows();
        redraw();
    });
    // Rows also copy their texts when they are built, so new texts need new rows. The handler ends
    // in redraw(), which uses m_addButton, so the button has to exist before this point.
    m_texts->onChange([this] {
        rebuildRows();
        redraw();
    });
    // Comes last because both callbacks end in redraw(), which needs the content view and the
    // button to be in place.
    listen();
}

TeacherListTab::~TeacherListTab() = default;

QWidget *TeacherListTab::addButton() const
{
    return m_addButton;
}

// Starts the live query for accounts with the teacher role in this school. The sort by full name
// also decides the number on each row's badge. Two equality filters with a sort on a third field
// are what call for the composite index that redraw() reports separately.
void TeacherListTab::listen()
{
    const cloud::Query query =
        cloud::Query(cloud::CollectionPath::parse(model::collection::users))
            .where(model::field::role, cloud::FilterOp::Equal, cloud::Value(model::role::teacher))
            .where(model::field::schoolId, cloud::FilterOp::Equal, cloud::Value(m_schoolId))
            .orderBy(model::field::fullName);
    // The registration is a member: the callbacks cannot outlive the tab.
    m_listener = m_scope.app.store->listenQuery(
        query,
        [this](const cloud::QuerySnapshot &snapshot) {
            // The snapshot is converted whole, so the new list simply replaces the old one and no
            // single changes have to be merged.
            QList<model::UserRecord> teachers;
            for (const cloud::DocumentSnapshot &document : snapshot)
                teachers.append(model::UserRecord::fromSnapshot(document));
            received(std::move(teachers));
        },
        [this](const cloud::CloudError &error) { failed(error); });
}

// Clearing the error first matters: redraw() looks at m_error before the list, so an old error
// would hide the fresh rows. An empty answer still fills the optional, which is how "no teachers"
// is told apart from "not loaded yet".
void TeacherListTab::received(QList<model::UserRecord> teachers)
{
    m_error.reset();
    m_teachers = std::move(teachers);
    rebuildRows();
    redraw();
}

// Leaves m_teachers and the built rows as they were. The error view takes precedence over them
// until the next snapshot reaches received().
void TeacherListTab::failed(const cloud::CloudError &error)
{
    core::log::line(QStringLiteral("Error fetching teachers stream: ") + error.message());
    m_error = error;
    redraw();
}

// Builds all cards anew from m_teachers, or hands over an empty set before the first answer.
// m_rows is emptied first, so it does not keep pointers to the cards being replaced.
void TeacherListTab::rebuildRows()
{
    m_rows.clear();
    QList<QWidget *> cards;
    if (m_teachers) {
        const bool editMode = m_scope.editMode.isEditMode();
        int position = 0;
        for (const model::UserRecord &teacher : std::as_const(*m_teachers)) {
            // Positions start at 1. With three teachers the badges read 1, 2 and 3; once the
            // second leaves the query, the next snapshot numbers the former third one 2.
            auto *row = new TeacherRow(teacher, ++position, editMode, *m_texts);
            // The record is captured by value: the loop variable is a reference into m_teachers,
            // which the next snapshot replaces while connections may still exist.
            connect(row, &TeacherRow::editRequested, this, [this, teacher] { openEditDialog(teacher); });
            connect(row, &TeacherRow::deleteRequested, this, [this, teacher] { askDelete(teacher); });
            m_rows.append(row);
            cards.append(row);
        }
    }
    m_column->setCards(cards);
}

// Picks the view from the stored state without building rows. The order of the tests is the rule:
// an error wins over a loaded list, and a list that has not arrived yet must be ruled out before
// isEmpty() may be called on it.
void TeacherListTab::redraw()
{
    if (m_error) {
        // A missing composite index is the one failure the administrator can act on: its text
        // carries the index to add, so it can be selected and copied.
        if (m_error->code() == cloud::ErrorCode::FailedPrecondition)
            m_content->showError(m_texts->text(texts::indexMissing).arg(m_texts->isolate(m_error->message())),
                                 true);
        else
            m_content->showError(m_texts->text(texts::listFailed));
    } else if (!m_teachers) {
        m_content->showLoading(m_texts->text(texts::loading));
    } else if (m_teachers->isEmpty()) {
        m_content->showEmpty(m_texts->text(texts::noTeachers));
    } else {
        m_content->showContent();
    }
    // The button follows the edit mode whatever view is shown, so a teacher can also be added
    // while the list is loading or has failed.
    const bool editMode = m_scope.editMode.isEditMode();
    m_addButton->setEnabled(editMode);
    m_addButton->setMuted(!editMode);
    m_addButton->setLabel(m_texts->text(editMode ? texts::addNewTeacher : texts::disabledInViewMode));
}

// Adding -------------------------------------------------------------------------------------------

void TeacherListTab::openAddDialog()
{
    // The button is already disabled outside edit mode, but this method is public and can be
    // called without it.
    if (!m_scope.editMode.isEditMode())
        return;
    auto *dialog = new ui::FormDialog(*m_scope.app.localeProvider, this);
    dialog->setObjectName(QStringLiteral("addTeacherDialog"));
    // The dialog deletes itself when it closes. open() returns at once, so the code after it still
    // runs with the dialog and its fields alive.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(texts::addNewTeacher);
    QLineEdit *name = dialog->addTextField("teacherNameField", &texts::fullNameLabel, nullptr);
    QLineEdit *email = dialog->addTextField("teacherEmailField", &texts::emailLabel, nullptr);
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    const QString password = m_scope.app.settings.defaultTemporaryPassword.value_or(QString());
    QLabel *passwordNote = dialog->addText([dialog, password] {
        return dialog->texts().text(texts::temporaryPassword).arg(dialog->texts().isolate(password));
    });
    passwordNote->setObjectName(QStringLiteral("temporaryPasswordNote"));
    ui::Theme::setTextRole(passwordNote, "muted");
    QLabel *changeNote =
        dialog->addText([dialog] { return dialog->texts().text(texts::changeOnFirstLogin); });
    ui::Theme::setTextRole(changeNote, "muted");
    dialog->addCancelButton(texts::cancel);
    // The fields are read at the moment of saving, and their texts are passed by value. The
    // outcome tells the dialog whether to stay open or close.
    dialog->setPrimaryButton("saveTeacherButton", texts::saveTeacher,
                             [this, name, email] { return requestTeacher(name->text(), email->text()); });
    dialog->open();
    name->setFocus();
}

// Checks the input, then files a creation request for the backend. The parameters are values
// because the coroutine's frame must own whatever it uses after a suspension.
QCoro::Task<TeacherListTab::Outcome> TeacherListTab::requestTeacher(QString name, QString email)
{
    // Trimming comes before the checks, so a name of three spaces counts as empty and is turned
    // down.
    name = name.trimmed();
    email = email.trimmed();
    if (name.isEmpty() || email.isEmpty()) {
        ui::showMessage(this, m_texts->text(texts::enterNameAndEmail), ui::MessageKind::Failure);
        co_return Outcome::Stay;
    }
    if (!model::looksLikeEmailAddress(email)) {
        ui::showMessage(this, m_texts->text(texts::invalidEmail), ui::MessageKind::Failure);
        co_return Outcome::Stay;
    }
    // Both are taken while the tab surely exists. The tab may be destroyed during the wait; the
    // guard then tells, and the locale reference spares the catch block from reading m_texts,
    // which belongs to the tab.
    const core::async::Guard guard(this);
    const core::LocaleProvider &locale = m_texts->locale();
    const core::TaskRequest requests(*m_scope.app.store, m_scope.app.settings.defaultTemporaryPassword);
    std::optional<QString> failure;
    try {
        auto request = requests.createTeacher(email, name, m_schoolId);
        co_await std::move(request);
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    // Logged before the guard is checked, so a failure leaves a trace even when the tab has gone.
    // Only locals may be used up to that check.
    if (failure)
        core::log::line(QStringLiteral("Error sending teacher creation task: ") + *failure);
    if (!guard)
        co_return Outcome::Stay;
    if (failure) {
        // The dialog stays open with what was typed, ready for another try.
        ui::showMessage(this, m_texts->text(texts::requestFailed).arg(m_texts->isolate(*failure)),
                        ui::MessageKind::Failure);
        co_return Outcome::Stay;
    }
    // The callback from TeachersPage clears the school data as well; requestDeletion() leaves the
    // clearing to that callback alone.
    m_scope.schoolData.clear();
    m_onTeachersChanged();
    // Success means that the request was stored. The new row appears later, when the account
    // itself turns up in the live query.
    ui::showMessage(this, m_texts->text(texts::creationSent), ui::MessageKind::Success);
    co_return Outcome::Close;
}

// Renaming -----------------------------------------------------------------------------------------

void TeacherListTab::openEditDialog(const model::UserRecord &teacher)
{
    if (!m_scope.editMode.isEditMode())
        return;
    auto *dialog = new ui::FormDialog(*m_scope.app.localeProvider, this);
    dialog->setObjectName(QStringLiteral("editTeacherDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(texts::editTeacherName);
    const QString email = teacher.email.value_or(texts::notAvailable);
    QLabel *emailLine = dialog->addText([dialog, email] {
        return dialog->texts().text(texts::emailCannotChange).arg(dialog->texts().isolate(email));
    });
    emailLine->setObjectName(QStringLiteral("teacherEmailLine"));
    ui::Theme::setTextRole(emailLine, "muted");
    QLineEdit *name = dialog->addTextField("teacherNameField", &texts::fullNameLabel, nullptr);
    name->setText(teacher.fullName.value_or(QString()));
    dialog->addCancelButton(texts::cancel);
    // Copies the id and the name instead of keeping the teacher reference, which belongs to the
    // row's connection and can vanish if the rows are rebuilt while the dialog is open.
    dialog->setPrimaryButton("saveChangesButton", texts::saveChanges,
                             [this, name, id = teacher.id, current = teacher.fullName] {
                                 return renameTeacher(id, current, name->text());
                             });
    dialog->open();
    name->setFocus();
}

// Writes the name straight to the account document instead of filing a request. The current name
// is the one the row held when the dialog opened, not one read again from the store.
QCoro::Task<TeacherListTab::Outcome>
TeacherListTab::renameTeacher(QString teacherId, std::optional<QString> current, QString name)
{
    name = name.trimmed();
    if (name.isEmpty()) {
        ui::showMessage(this, m_texts->text(texts::nameEmpty), ui::MessageKind::Failure);
        co_return Outcome::Stay;
    }
    // An unchanged name closes the dialog with no write and no message; added spaces at the ends
    // make no difference after trimming. A teacher without a stored name has no current value, so
    // any name that is not empty gets written.
    if (current && name == *current)
        co_return Outcome::Close;
    const core::async::Guard guard(this);
    const core::LocaleProvider &locale = m_texts->locale();
    std::optional<QString> failure;
    try {
        // The name and the time of change go into one update, so neither is stored without the
        // other.
        auto write = m_scope.app.store->update(
            userPath(teacherId), {{model::field::fullName, cloud::Value(name)},
                                  {model::field::updatedAt, cloud::Value(m_scope.app.clock->now())}});
        co_await std::move(write);
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    if (failure)
        core::log::line(QStringLiteral("Error updating teacher name: ") + *failure);
    else
        core::log::line(
            QStringLiteral("Teacher '%1' updated to '%2'.").arg(current.value_or(QString()), name));
    if (!guard)
        co_return Outcome::Stay;
    if (failure) {
        ui::showMessage(this, m_texts->text(texts::updateFailed), ui::MessageKind::Failure);
        co_return Outcome::Stay;
    }
    // The live list shows the new name by itself.
    ui::showMessage(this, m_texts->text(texts::teacherUpdated), ui::MessageKind::Information);
    co_return Outcome::Close;
}

// Deleting -----------------------------------------------------------------------------------------

void TeacherListTab::askDelete(const model::UserRecord &teacher)
{
    if (!m_scope.editMode.isEditMode())
        return;
    const QString name = teacher.fullName.value_or(texts::thisTeacher);
    const QString email = teacher.email.value_or(QString());
    const ui::ConfirmationRequest request{
        m_texts->text(texts::confirmDeletion),
        m_texts->text(texts::confirmDeletionText).arg(m_texts->isolate(name), m_texts->isolate(email)),
        m_texts->text(texts::deleteProfile), m_texts->text(texts::cancel), true};
    // The answer comes after this method has returned, so the id and name are captured as copies.
    // The callback is no coroutine and cannot wait for the request, hence the detached start.
    ui::ConfirmationDialog::ask(this, request, [this, id = teacher.id, name](bool confirmed) {
        if (confirmed)
            core::async::startDetached(requestDeletion(id, name), context);
    });
}

// Files a deletion request and returns no outcome, since the confirmation dialog has already been
// answered. The row stays until the query stops returning the account.
QCoro::Task<> TeacherListTab::requestDeletion(QString teacherId, QString name)
{
    const core::async::Guard guard(this);
    const core::LocaleProvider &locale = m_texts->locale();
    const core::TaskRequest requests(*m_scope.app.store, m_scope.app.settings.defaultTemporaryPassword);
    std::optional<QString> failure;
    try {
        auto request = requests.deleteTeacher(teacherId);
        co_await std::move(request);
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    if (failure)
        core::log::line(
            QStringLiteral("Error creating deletion task for teacher '%1': %2").arg(name, *failure));
    if (!guard)
        co_return;
    if (failure) {
        ui::showMessage(this, m_texts->text(texts::deleteFailed).arg(m_texts->isolate(name)),
                        ui::MessageKind::Failure);
        co_return;
    }
    m_onTeachersChanged();
    ui::showMessage(this, m_texts->text(texts::profileDeleted).arg(m_texts->isolate(name)),
                    ui::MessageKind::Success);
}

} // namespace orvella::features::admin::teachers
