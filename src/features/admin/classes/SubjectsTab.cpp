/*
 * Keeps a live list of the school's subjects on screen and offers adding, renaming and deleting
 * them. A store listener delivers whole snapshots, from which showSubjects rebuilds the cards;
 * redraw then picks what the page shows and passes on the edit mode. The write actions never touch
 * the cards: they write to the store and leave the display to the listener. Adding needs a school
 * id, which is read once at the start.
 */
#include "SubjectsTab.h"

#include "ClassesTexts.h"
#include "NameDialog.h"
#include "SubjectCard.h"
#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolContext.h"
#include "features/admin/EditModeProvider.h"
#include "ui/AsyncContent.h"
#include "ui/ConfirmationDialog.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvella::features::admin::classes {

namespace {

const QString context = QStringLiteral("SubjectsTab");
// Free space below the last subject, so the floating button covers none.
constexpr int listEndSpace = 80;

cloud::CollectionPath subjectsCollection()
{
    return cloud::CollectionPath::parse(model::collection::subjects);
}

} // namespace

// The list widget has no parent until the scroll area takes it over, and the scroll area goes to
// the content widget in turn. start() comes last, because it draws into the finished layout.
SubjectsTab::SubjectsTab(AdminScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_texts(new ui::TextBinder(*scope.app.localeProvider, this)),
      m_content(new ui::AsyncContent(this)), m_listContent(new QWidget),
      m_listLayout(new QVBoxLayout(m_listContent))
{
    setObjectName(QStringLiteral("subjectsTab"));
    m_content->setObjectName(QStringLiteral("subjectsContent"));
    m_listContent->setObjectName(QStringLiteral("subjectList"));
    m_listLayout->setContentsMargins(12, 12, 12, listEndSpace);
    m_listLayout->setSpacing(8);
    // This stretch stays the last item and pushes the cards to the top; showSubjects relies on it
    // being there.
    m_listLayout->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_listContent);
    m_content->setContent(scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    connect(&scope.editMode, &EditModeProvider::changed, this, &SubjectsTab::redraw);
    m_texts->onChange([this] { redraw(); });
    start();
}

// The listener goes before the widgets its handler draws into.
SubjectsTab::~SubjectsTab() = default;

// Without a school id no listener is set up and the page ends in the error state. With one, the
// page goes on showing the loading text until the first snapshot, although m_loading is already
// false.
void SubjectsTab::start()
{
    m_schoolId = m_scope.schoolContext.schoolId();
    if (!m_schoolId) {
        ui::showMessageSoon(
            this, [this] { return m_texts->text(texts::subjectsSchoolIdMissing); }, ui::MessageKind::Failure);
    } else {
        const cloud::Query query = cloud::Query(subjectsCollection())
                                       .where(model::field::schoolId, cloud::FilterOp::Equal, *m_schoolId)
                                       .orderBy(model::field::name);
        m_listener = m_scope.app.store->listenQuery(
            query, [this](const cloud::QuerySnapshot &documents) { showSubjects(documents); },
            [](const cloud::CloudError &error) {
                // The list keeps what it showed last.
                core::log::line(QStringLiteral("SubjectsTab: Error listening to subjects: ") +
                                error.message());
            });
    }
    m_loading = false;
    redraw();
}

// Each snapshot replaces the whole list, so the old cards are deleted first. The handlers capture
// a copy of the subject, not a reference into the snapshot or the loop.
void SubjectsTab::showSubjects(const cloud::QuerySnapshot &documents)
{
    QList<model::Subject> subjects;
    for (const cloud::DocumentSnapshot &document : documents)
        subjects.append(model::Subject::fromSnapshot(document));
    m_subjects = subjects;
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const model::Subject &subject : std::as_const(subjects)) {
        auto *card = new SubjectCard(*m_scope.app.localeProvider, subject, m_listContent);
        connect(card, &SubjectCard::renameRequested, this, [this, subject] { openRenameDialog(subject); });
        connect(card, &SubjectCard::deleteRequested, this, [this, subject] { askDelete(subject); });
        // Inserts before the closing stretch: with the stretch alone the count is 1 and the first
        // card goes to index 0, the next to index 1, which keeps the order of the query.
        m_listLayout->insertWidget(m_listLayout->count() - 1, card);
        m_cards.append(card);
    }
    redraw();
}

// The order of the tests matters. Before the start has finished, the missing school id means
// nothing yet; after it, an unset m_subjects means no snapshot so far, while an empty list is a
// real answer.
void SubjectsTab::redraw()
{
    if (m_loading)
        m_content->showLoading(m_texts->text(texts::loading));
    else if (!m_schoolId)
        m_content->showError(m_texts->text(texts::subjectsSchoolIdNotFound));
    else if (!m_subjects)
        m_content->showLoading(m_texts->text(texts::loading));
    else if (m_subjects->isEmpty())
        m_content->showEmpty(m_texts->text(texts::noSubjects));
    else
        m_content->showContent();
    // New cards are created with their buttons showing, so showSubjects has to end here for them
    // to follow the current mode.
    for (SubjectCard *card : std::as_const(m_cards))
        card->setEditMode(m_scope.editMode.isEditMode());
}

void SubjectsTab::openAddDialog()
{
    // addSubject dereferences the school id without a test of its own and relies on this one.
    if (!m_schoolId)
        return;
    auto *dialog = new NameDialog(
        *m_scope.app.localeProvider,
        {"addSubjectDialog", &texts::addNewSubject, &texts::enterSubjectName, &texts::save}, QString(),
        [this](QString name) { return addSubject(std::move(name)); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// The dialog belongs to the tab and holds its own copies of id and name, so it survives a snapshot
// that deletes the card it was opened from. An absent name starts as an empty field.
void SubjectsTab::openRenameDialog(const model::Subject &subject)
{
    const QString current = subject.name.value_or(QString());
    auto *dialog = new NameDialog(
        *m_scope.app.localeProvider,
        {"renameSubjectDialog", &texts::editSubjectTitle, &texts::enterNewSubjectName, &texts::saveChanges},
        current,
        [this, subjectId = subject.id, current](QString name) {
            return renameSubject(subjectId, current, std::move(name));
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void SubjectsTab::askDelete(const model::Subject &subject)
{
    const QString name = subject.name.value_or(m_texts->text(texts::unnamedSubject));
    const ui::ConfirmationRequest request{
        m_texts->text(texts::deleteSubjectTitle),
        m_texts->text(texts::confirmDeleteSubject).arg(m_texts->isolate(name)),
        m_texts->text(texts::deleteAction), m_texts->text(texts::cancel), true};
    // Only the id is captured, since the answer may come after the list has been rebuilt.
    ui::ConfirmationDialog::ask(this, request, [this, subjectId = subject.id](bool confirmed) {
        if (confirmed)
            core::async::startDetached(deleteSubject(subjectId), context);
    });
}

// An empty name keeps the dialog open and writes nothing. Otherwise the subject is stored with the
// school id, without which the tab's query would not find it.
QCoro::Task<SubjectsTab::Outcome> SubjectsTab::addSubject(QString name)
{
    if (name.isEmpty())
        co_return Outcome::Stay;
    const core::async::Guard guard(this);
    model::Subject subject;
    subject.name = name;
    subject.schoolId = *m_schoolId;
    subject.createdAt = m_scope.app.clock->now();
    auto write = m_scope.app.store->add(subjectsCollection(), subject.toFields());
    co_await std::move(write);
    // The tab may have been destroyed during the wait, so its members must not be used after a
    // failed guard.
    if (!guard)
        co_return Outcome::Stay;
    // The live list shows the new subject by itself.
    co_return Outcome::Close;
}

QCoro::Task<SubjectsTab::Outcome> SubjectsTab::renameSubject(QString subjectId, QString currentName,
                                                             QString name)
{
    const core::async::Guard guard(this);
    // Unlike adding, an empty name here closes the dialog without a write, as does an unchanged
    // one: from "Math", both "" and "Math" leave the store alone, while "Maths" updates the name
    // field only.
    if (!name.isEmpty() && name != currentName) {
        auto write = m_scope.app.store->update(subjectsCollection().document(subjectId),
                                               {{model::field::name, cloud::Value(name)}});
        co_await std::move(write);
        if (!guard)
            co_return Outcome::Stay;
    }
    co_return Outcome::Close;
}

// Runs detached, so the tab may be gone once the wait is over. What the failure branch needs is
// therefore fetched beforehand, and no member is used after the wait.
QCoro::Task<> SubjectsTab::deleteSubject(QString subjectId)
{
    // Confirmed: the failure is told even when the page is left meanwhile; the live list keeps the
    // subject, since it was not deleted.
    core::LocaleProvider &locale = *m_scope.app.localeProvider;
    // Becomes null if the window is destroyed meanwhile; the failure is then only logged.
    const QPointer<QWidget> window = this->window();
    // Classes keep the id in their assignedSubjectIds until their next assignment is saved.
    try {
        auto removal = m_scope.app.store->remove(subjectsCollection().document(subjectId));
        co_await std::move(removal);
    } catch (...) {
        const QString error = core::async::describe(std::current_exception());
        core::log::line(QStringLiteral("Error deleting subject %1: %2").arg(subjectId, error));
        if (window)
            ui::showMessage(window, locale.text(texts::deleteSubjectFailed).arg(error),
                            ui::MessageKind::Failure);
    }
}

} // namespace orvella::features::admin::classes
