/*
 * Loads the subjects once and then the classes, shows the classes as cards, and carries out
 * adding, renaming, assigning subjects, deleting and chat syncing. Cards only send requests; the
 * tab opens a dialog or starts a coroutine, which writes to the store. After a successful write
 * the shared school data cache is cleared and the class list is read again, so the cards are not
 * patched in place. Coroutines test a guard after each wait, because the tab may be gone by then.
 */
#include "ClassesTab.h"

#include "AssignSubjectsDialog.h"
#include "ClassCard.h"
#include "ClassCardGrid.h"
#include "ClassesTexts.h"
#include "NameDialog.h"
#include "cloud/AuthBackend.h"
#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolContext.h"
#include "core/state/SchoolDataService.h"
#include "core/tasks/TaskRequest.h"
#include "features/admin/EditModeProvider.h"
#include "ui/AsyncContent.h"
#include "ui/ConfirmationDialog.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orvella::features::admin::classes {

namespace {

const QString context = QStringLiteral("ClassesTab");

cloud::DocumentPath classPath(const QString &classId)
{
    return cloud::CollectionPath::parse(model::collection::classes).document(classId);
}

} // namespace

ClassesTab::ClassesTab(AdminScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_texts(new ui::TextBinder(*scope.app.localeProvider, this)),
      m_content(new ui::AsyncContent(this)), m_grid(new ClassCardGrid(m_content))
{
    setObjectName(QStringLiteral("classesTab"));
    m_content->setObjectName(QStringLiteral("classesContent"));
    m_content->setContent(m_grid);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    connect(&scope.editMode, &EditModeProvider::changed, this, &ClassesTab::redraw);
    m_texts->onChange([this] { redraw(); });
    // Runs without being awaited, so the constructor returns while the reading may still be under
    // way.
    core::async::startDetached(start(), context);
}

ClassesTab::~ClassesTab() = default;

bool ClassesTab::isEditMode() const
{
    return m_scope.editMode.isEditMode();
}

// The first load. The subjects come first, as the assign dialog needs them; the classes follow
// through reload().
QCoro::Task<> ClassesTab::start()
{
    const core::async::Guard guard(this);
    m_schoolId = m_scope.schoolContext.schoolId();
    if (!m_schoolId) {
        core::log::line(
            QStringLiteral("CRITICAL ERROR in ClassesTab: School ID is null. Classes will not load."));
        ui::showMessageSoon(
            this, [this] { return m_texts->text(texts::classesSchoolIdMissing); }, ui::MessageKind::Failure);
        // Must be cleared before redraw(), which would otherwise keep showing the loading text
        // instead of the error.
        m_loading = false;
        redraw();
        co_return;
    }
    auto reading = m_scope.schoolData.read(core::SchoolDataService::Subjects, *m_schoolId);
    const core::SchoolDataService::ListRead subjects = co_await std::move(reading);
    if (!guard)
        co_return;
    for (const cloud::DocumentSnapshot &document : subjects.documents)
        m_subjects.append(model::Subject::fromSnapshot(document));
    // Kept apart from the list, so that the assign dialog can tell an unread list from an empty
    // one.
    m_subjectsFailed = subjects.failed;
    // The timer fires from the event loop, so after the redraw below. Until the classes arrive,
    // the view goes on showing the loading text, because m_classes is still unset.
    QTimer::singleShot(0, this, &ClassesTab::reload);
    m_loading = false;
    redraw();
}

void ClassesTab::reload()
{
    core::async::startDetached(loadClasses(), context);
}

// Needs m_schoolId to be set: start() schedules a load only after checking it, and the later
// reloads follow actions that need it too.
QCoro::Task<> ClassesTab::loadClasses()
{
    // A newer load supersedes this one: only the last answer is drawn.
    m_listGeneration.advance();
    const core::async::Guard guard(this, m_listGeneration);
    // Unset means not yet read, which redraw() shows as loading; an empty list means the school
    // has no classes.
    m_classes.reset();
    redraw();
    auto reading = m_scope.schoolData.getClasses(*m_schoolId);
    const QList<cloud::DocumentSnapshot> documents = co_await std::move(reading);
    if (!guard)
        co_return;
    QList<model::SchoolClass> classes;
    for (const cloud::DocumentSnapshot &document : documents)
        classes.append(model::SchoolClass::fromSnapshot(document));
    m_classes = std::move(classes);
    rebuildCards();
    redraw();
}

// Replaces the cards with new ones for m_classes, which must be set.
void ClassesTab::rebuildCards()
{
    // Emptied before setCards() deletes the old cards, so the list never points at a deleted card.
    m_cards.clear();
    QList<QWidget *> widgets;
    int position = 0;
    for (const model::SchoolClass &schoolClass : std::as_const(*m_classes)) {
        // Made without a parent, as the grid takes ownership in setCards(). Positions start at 1.
        auto *card = new ClassCard(*m_scope.app.localeProvider, schoolClass, ++position);
        connect(card, &ClassCard::syncRequested, this, [this, card] {
            const QString classId = card->schoolClass().id;
            // A class whose sync has not settled yet is skipped, so repeated requests start one
            // sync.
            if (!m_syncing.contains(classId))
                core::async::startDetached(syncClass(classId, card->displayName()), context);
        });
        // The class is captured by value: the list it comes from is replaced on the next load,
        // while a dialog may still be open.
        connect(card, &ClassCard::assignRequested, this,
                [this, schoolClass] { openAssignDialog(schoolClass); });
        connect(card, &ClassCard::renameRequested, this,
                [this, schoolClass] { openRenameDialog(schoolClass); });
        connect(card, &ClassCard::deleteRequested, this, [this, schoolClass] { askDelete(schoolClass); });
        m_cards.append(card);
        widgets.append(card);
    }
    m_grid->setCards(widgets);
}

// Chooses the view from the state, and the order of the tests matters: a missing school id is
// reported only once loading is over, and m_classes is dereferenced only after it is known to be
// set.
void ClassesTab::redraw()
{
    if (m_loading)
        m_content->showLoading(m_texts->text(texts::loading));
    else if (!m_schoolId)
        m_content->showError(m_texts->text(texts::schoolIdNotFound));
    else if (!m_classes)
        m_content->showLoading(m_texts->text(texts::loading));
    else if (m_classes->isEmpty())
        m_content->showEmpty(m_texts->text(texts::noClasses));
    else
        m_content->showContent();
    for (ClassCard *card : std::as_const(m_cards)) {
        card->setEditMode(isEditMode());
        // The sync state is looked up by class id, not held by the card, so a card rebuilt during
        // a sync gets its ring back.
        card->setSyncRunning(m_syncing.contains(card->schoolClass().id));
    }
}

void ClassesTab::openAddDialog()
{
    // Without a school id the new class could not be assigned to a school, and addClass()
    // dereferences the id.
    if (!m_schoolId)
        return;
    auto *dialog = new NameDialog(
        *m_scope.app.localeProvider,
        {"addClassDialog", &texts::addNewClass, &texts::enterClassName, &texts::save}, QString(),
        [this](QString name) { return addClass(std::move(name)); }, this);
    // open() does not block, so the dialog outlives this method and deletes itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ClassesTab::openRenameDialog(const model::SchoolClass &schoolClass)
{
    // A class without a name starts with an empty field. This same value is later compared with
    // the entry to see whether anything changed.
    const QString current = schoolClass.name.value_or(QString());
    auto *dialog = new NameDialog(
        *m_scope.app.localeProvider,
        {"renameClassDialog", &texts::editClassName, &texts::enterNewClassName, &texts::saveChanges}, current,
        [this, classId = schoolClass.id, current](QString name) {
            return renameClass(classId, current, std::move(name));
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ClassesTab::openAssignDialog(const model::SchoolClass &schoolClass)
{
    // The subjects are those read by start(); a reload of the classes does not refresh them.
    auto *dialog = new AssignSubjectsDialog(
        *m_scope.app.localeProvider, schoolClass, m_subjects, m_subjectsFailed,
        [this, classId = schoolClass.id](QStringList ids) { return saveSubjects(classId, std::move(ids)); },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ClassesTab::askDelete(const model::SchoolClass &schoolClass)
{
    const QString name = schoolClass.name.value_or(m_texts->text(texts::unnamedClass));
    const ui::ConfirmationRequest request{
        m_texts->text(texts::confirmDeletion),
        m_texts->text(texts::confirmDeleteClass).arg(m_texts->isolate(name)),
        m_texts->text(texts::deleteAction), m_texts->text(texts::cancel), true};
    // Only the id is captured, so the answer may come after the cards were rebuilt.
    ui::ConfirmationDialog::ask(this, request, [this, classId = schoolClass.id](bool confirmed) {
        if (confirmed)
            core::async::startDetached(deleteClass(classId), context);
    });
}

// Writes a new class under the current school. An empty name writes nothing and leaves the dialog
// open.
QCoro::Task<ClassesTab::Outcome> ClassesTab::addClass(QString name)
{
    if (name.isEmpty())
        co_return Outcome::Stay;
    const core::async::Guard guard(this);
    model::SchoolClass schoolClass;
    schoolClass.name = name;
    schoolClass.schoolId = *m_schoolId;
    // The device's time, as every timestamp of ordinary records.
    schoolClass.createdAt = m_scope.app.clock->now();
    auto write = m_scope.app.store->add(cloud::CollectionPath::parse(model::collection::classes),
                                        schoolClass.toFields());
    co_await std::move(write);
    if (!guard)
        co_return Outcome::Stay;
    classesChanged();
    co_return Outcome::Close;
}

// An empty or unchanged name is not written, yet the dialog closes and the list is read again.
// Renaming 7A to 7A does no update; 7A to 7B updates the name field alone.
QCoro::Task<ClassesTab::Outcome> ClassesTab::renameClass(QString classId, QString currentName, QString name)
{
    const core::async::Guard guard(this);
    if (!name.isEmpty() && name != currentName) {
        auto write =
            m_scope.app.store->update(classPath(classId), {{model::field::name, cloud::Value(name)}});
        co_await std::move(write);
        if (!guard)
            co_return Outcome::Stay;
    }
    classesChanged();
    co_return Outcome::Close;
}

// Replaces the whole list of assigned subjects with the ids given; an empty choice is stored as an
// empty array.
QCoro::Task<ClassesTab::Outcome> ClassesTab::saveSubjects(QString classId, QStringList subjectIds)
{
    const core::async::Guard guard(this);
    cloud::ValueArray ids;
    for (const QString &id : std::as_const(subjectIds))
        ids.append(cloud::Value(id));
    auto write = m_scope.app.store->update(classPath(classId),
                                           {{model::field::assignedSubjectIds, cloud::Value(ids)}});
    co_await std::move(write);
    if (!guard)
        co_return Outcome::Stay;
    classesChanged();
    co_return Outcome::Close;
}

// Deletes a class only when no active student of this school belongs to it. With three active
// students a message naming the number 3 appears and nothing is removed; with zero the class goes.
// Students with another status do not hold it back.
QCoro::Task<> ClassesTab::deleteClass(QString classId)
{
    const core::async::Guard guard(this);
    // Students keep their classId: deleting a class they attend would leave them in no class.
    const cloud::Query activeStudents =
        cloud::Query(cloud::CollectionPath::parse(model::collection::students))
            .where(model::field::schoolId, cloud::FilterOp::Equal, cloud::Value(*m_schoolId))
            .where(model::field::classId, cloud::FilterOp::Equal, cloud::Value(classId))
            .where(model::field::status, cloud::FilterOp::Equal, cloud::Value(model::studentStatus::active));
    auto counting = m_scope.app.store->count(activeStudents);
    const std::int64_t active = co_await std::move(counting);
    if (!guard)
        co_return;
    if (active > 0) {
        // Formatted by locale, so the digits suit the language shown.
        const QString number = m_texts->locale().localizations().formattingLocale().toString(qint64(active));
        ui::showMessage(this, m_texts->text(texts::classHasActiveStudents).arg(number),
                        ui::MessageKind::Failure);
        co_return;
    }
    auto removal = m_scope.app.store->remove(classPath(classId));
    co_await std::move(removal);
    if (!guard)
        co_return;
    classesChanged();
}

// Requests a chat sync and shows the card's ring meanwhile. The id stays in m_syncing from just
// before the request until some time after its end.
QCoro::Task<> ClassesTab::syncClass(QString classId, QString className)
{
    // Checked before the id is inserted, so a refused request leaves no ring behind.
    const std::optional<cloud::AuthUser> user = m_scope.app.auth->currentUser();
    if (!m_schoolId || !user) {
        ui::showMessage(this, m_texts->text(texts::syncInfoMissing), ui::MessageKind::Failure);
        co_return;
    }
    const core::async::Guard guard(this);
    m_syncing.insert(classId);
    redraw();
    const core::TaskRequest requests(*m_scope.app.store, m_scope.app.settings.defaultTemporaryPassword);
    // Taken before the wait: the catch block runs before the guard is tested, when the tab and its
    // m_texts may no longer exist.
    const core::LocaleProvider &locale = m_texts->locale();
    std::optional<QString> failure;
    try {
        auto request = requests.syncClassChat(classId, className, user->uid, *m_schoolId);
        co_await std::move(request);
    } catch (...) {
        // Only the text is kept here; the message is shown after the guard has confirmed that the
        // tab is still there.
        failure = core::failureText(std::current_exception(), locale);
    }
    if (!guard)
        co_return;
    if (failure)
        ui::showMessage(this, m_texts->text(texts::syncFailed).arg(*failure), ui::MessageKind::Failure);
    else
        ui::showMessage(this, m_texts->text(texts::syncStarted), ui::MessageKind::Information);
    // Success and failure both wait for the settle time, which also blocks a second request for
    // the class. With the tab as context object, the timer is dropped if the tab is destroyed
    // first.
    QTimer::singleShot(syncSettleTime, this, [this, classId] {
        m_syncing.remove(classId);
        redraw();
    });
}

// The cache must be cleared before the reload, or the read could return the list from before the
// write. The cache is shared by the panel's sections, so their next reads are fresh as well.
void ClassesTab::classesChanged()
{
    m_scope.schoolData.clear();
    reload();
}

} // namespace orvella::features::admin::classes
