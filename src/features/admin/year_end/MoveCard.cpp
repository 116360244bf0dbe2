#include "MoveCard.h"

#include "ClassMove.h"
#include "StudentPreview.h"
#include "YearEndContext.h"
#include "YearEndTexts.h"
#include "cloud/Clock.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/paging/PagedQuery.h"
#include "features/admin/EditModeProvider.h"
#include "ui/BusyButton.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvella::features::admin::year_end {

namespace {

// Runs without the card: the administrator may have left the page during the ten seconds. The
// store and the language outlive every page; the window's message bar shows the outcome while the
// window exists.
QCoro::Task<> undoMove(cloud::DocumentStore &store, core::LocaleProvider &locale,
                       QList<ClassMove::Moved> moved, QPointer<QWidget> window, QPointer<MoveCard> card)
{
    ClassMove::UndoOutcome outcome;
    try {
        auto undoing = ClassMove::undo(store, std::move(moved));
        outcome = co_await std::move(undoing);
    } catch (...) {
        const QString error = core::async::describe(std::current_exception());
        core::log::line(QStringLiteral("Error undoing a class move: ") + error);
        if (window)
            ui::showMessage(window, locale.text(texts::errorUndoing).arg(error), ui::MessageKind::Failure);
        co_return;
    }
    core::log::line(QStringLiteral("Class move undone: %1 students put back, %2 left as changed since.")
                        .arg(outcome.reverted)
                        .arg(outcome.changedSince));
    const QLocale numbers = locale.localizations().formattingLocale();
    const QString text =
        outcome.changedSince == 0
            ? locale.text(texts::undone).arg(numbers.toString(outcome.reverted))
            : locale.text(texts::undonePartly)
                  .arg(numbers.toString(outcome.reverted), numbers.toString(outcome.changedSince));
    if (window)
        ui::showMessage(window, text,
                        outcome.changedSince == 0 ? ui::MessageKind::Success : ui::MessageKind::Information);
    if (card)
        Q_EMIT card->undone();
}

} // namespace

MoveCard::MoveCard(YearEndContext &context, const QString &purpose, QWidget *parent)
    : ui::Card(parent), m_context(context), m_heading(new QLabel(this)), m_button(new ui::BusyButton(this)),
      m_preview(new StudentPreview(context, purpose, this))
{
    ui::Theme::setTextRole(m_heading, "heading");
    m_heading->setWordWrap(true);
    m_button->setMinimumHeight(40);
    connect(&context.scope.editMode, &EditModeProvider::changed, this, [this] { redraw(); });
    connect(&m_preview->pager(), &core::PagedQuery::changed, this,
            [this] { m_preview->setCaption(caption()); });
}

void MoveCard::start(Move move)
{
    core::async::startDetached(readAndConfirm(std::move(move)), QStringLiteral("YearEndManagementPage"));
}

QCoro::Task<> MoveCard::readAndConfirm(Move move)
{
    const core::async::Guard guard(this);
    m_button->setBusy(true);
    QList<cloud::DocumentSnapshot> students;
    try {
        auto reading =
            ClassMove::readActiveStudents(*m_context.scope.app.store, m_context.schoolId, move.classId);
        students = co_await std::move(reading);
    } catch (...) {
        const QString error = core::async::describe(std::current_exception());
        core::log::line(
            QStringLiteral("Error reading the students to move (class %1): %2").arg(move.classId, error));
        if (!guard)
            co_return;
        m_button->setBusy(false);
        redraw();
        ui::showMessage(this, m_context.binder.text(texts::errorFetchingStudents).arg(error),
                        ui::MessageKind::Failure);
        co_return;
    }
    if (!guard)
        co_return;
    if (students.isEmpty()) {
        m_button->setBusy(false);
        redraw();
        ui::showMessage(this, m_context.binder.text(*move.nothingToMove), ui::MessageKind::Failure);
        co_return;
    }
    const ui::ConfirmationRequest question = move.confirmation(students.size());
    ui::ConfirmationDialog::ask(this, question, [this, move, students](bool confirmed) {
        if (!confirmed) {
            m_button->setBusy(false);
            redraw();
            return;
        }
        core::async::startDetached(commit(move, students), QStringLiteral("YearEndManagementPage"));
    });
}

QCoro::Task<> MoveCard::commit(Move move, QList<cloud::DocumentSnapshot> students)
{
    const core::async::Guard guard(this);
    core::log::line(move.logLine);
    cloud::DocumentStore &store = *m_context.scope.app.store;
    core::LocaleProvider &locale = *m_context.scope.app.localeProvider;
    cloud::WriteBatch batch = move.writes(students);
    // What the undo may put back: the students as read, and as this very batch leaves them.
    const QList<ClassMove::Moved> moved = ClassMove::moved(students, batch);
    try {
        auto writing = store.commit(std::move(batch));
        co_await std::move(writing);
    } catch (...) {
        const QString error = core::async::describe(std::current_exception());
        core::log::line(QStringLiteral("Class move failed: ") + error);
        if (!guard)
            co_return;
        m_button->setBusy(false);
        redraw();
        ui::showMessage(this, m_context.binder.text(*move.failed).arg(error), ui::MessageKind::Failure);
        co_return;
    }
    if (!guard)
        co_return;
    m_button->setBusy(false);
    redraw();
    const ui::TextBinder &t = m_context.binder;
    const QString count = m_context.number(students.size());
    QPointer<QWidget> window = this->window();
    QPointer<MoveCard> card = this;
    ui::showMessage(this, t(*move.done).arg(count), ui::MessageKind::Success, undoTime,
                    {t(texts::undo), [&store, &locale, moved, window, card] {
                         core::async::startDetached(undoMove(store, locale, moved, window, card),
                                                    QStringLiteral("YearEndManagementPage"));
                     }});
    m_preview->reload();
}

} // namespace orvella::features::admin::year_end
