/*
 * Carries out a class-wide move in stages: read the students, ask, write them in one batch, offer
 * an undo. start() launches readAndConfirm(), which hands its list through the dialog's callback
 * to commit(), so the students counted in the question are the ones written. The Move passed in by
 * a derived card supplies the texts and functions that differ. The button turns busy before the
 * read and is released on each way out while the card exists: read error, empty class, refusal,
 * write error, success.
 */
#include "MoveCard.h"

#include "ClassMove.h"
#include "StudentPreview.h"
#include "YearEndContext.h"
#include "YearEndTexts.h"
#include "cloud/Clock.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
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
// store outlives every page; the window's message bar shows the outcome while the window exists.
QCoro::Task<> undoMove(cloud::DocumentStore &store, const core::LocaleProvider &locale,
                       cloud::WriteBatch batch, QPointer<QWidget> window, QPointer<MoveCard> card,
                       QString done, QString failed)
{
    try {
        auto writing = store.commit(std::move(batch));
        co_await std::move(writing);
    } catch (...) {
        const QString error = core::failureText(std::current_exception(), locale);
        core::log::line(QStringLiteral("Error undoing a class move: ") + error);
        if (window)
            ui::showMessage(window, failed.arg(error), ui::MessageKind::Failure);
        co_return;
    }
    if (window)
        ui::showMessage(window, done, ui::MessageKind::Success);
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
    // The constructor itself must not call redraw(): it is pure virtual here and the derived
    // card's widgets do not exist yet. The lambda calls it later, when the whole card is built.
    connect(&context.scope.editMode, &EditModeProvider::changed, this, [this] { redraw(); });
    // The caption contains the number of students loaded, so it is set again when a further page
    // arrives, say from 20 to 40.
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
    const core::LocaleProvider &locale = m_context.binder.locale();
    m_button->setBusy(true);
    QList<cloud::DocumentSnapshot> students;
    try {
        auto reading =
            ClassMove::readActiveStudents(*m_context.scope.app.store, m_context.schoolId, move.classId);
        students = co_await std::move(reading);
    } catch (...) {
        const QString error = core::failureText(std::current_exception(), locale);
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
        // Busy is cleared first because PromotionCard::redraw() leaves the button's enabled state
        // alone while it is busy; the other order would leave that state stale.
        m_button->setBusy(false);
        redraw();
        ui::showMessage(this, m_context.binder.text(*move.nothingToMove), ui::MessageKind::Failure);
        co_return;
    }
    const ui::ConfirmationRequest question = move.confirmation(students.size());
    // The answer can arrive after this coroutine has ended, so the callback holds copies of the
    // move and the list.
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
    const core::LocaleProvider &locale = m_context.binder.locale();
    core::log::line(move.logLine);
    cloud::DocumentStore &store = *m_context.scope.app.store;
    try {
        // The batch is built now, after the answer, so a time read inside writes() is that of the
        // confirmed write, not of the click.
        auto writing = store.commit(move.writes(students));
        co_await std::move(writing);
    } catch (...) {
        const QString error = core::failureText(std::current_exception(), locale);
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
    // The undo can be clicked after the card is gone, when the card could no longer be asked for
    // its window; both are therefore taken now as pointers that turn null on deletion.
    QPointer<QWidget> window = this->window();
    QPointer<MoveCard> card = this;
    // The undo's texts are fixed now: done already holds the count, while failed keeps its %1 for
    // undoMove() to fill with the error.
    ui::showMessage(this, t(*move.done).arg(count), ui::MessageKind::Success, undoTime,
                    {t(texts::undo), [&store, &locale, students, window, card,
                                      done = t(texts::undone).arg(count), failed = t(texts::errorUndoing)] {
                         core::async::startDetached(
                             undoMove(store, locale, ClassMove::undo(students), window, card, done, failed),
                             QStringLiteral("YearEndManagementPage"));
                     }});
    m_preview->reload();
}

} // namespace orvella::features::admin::year_end
