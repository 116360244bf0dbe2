/*
 * Lists the parents linked to a student and lets the user reset a parent's password or delete the
 * account. One stacked widget holds a loading, a list and a confirmation page, and redraw()
 * chooses among them from m_state. readParents() fills m_parents from the store, a button in an
 * entry copies its parent into m_selected and opens the confirmation, and confirm() hands that
 * choice to sendRequest(). While m_busy is set, the methods behind the buttons refuse to change
 * the selection or the state.
 */
#include "ParentsDialog.h"

#include "StudentsTexts.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/model/Student.h"
#include "core/model/UserRecord.h"
#include "core/tasks/TaskRequest.h"
#include "features/AppContext.h"
#include "ui/BusyButton.h"
#include "ui/Icons.h"
#include "ui/LayoutAlignment.h"
#include "ui/MessageBar.h"
#include "ui/ProgressRing.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvella::features::admin::students {

namespace {

// These values are used as indexes into m_pages, so their order must match the order in which
// build() adds the pages.
enum Page { LoadingPage, ListPage, ConfirmPage };

} // namespace

// The snapshot supplies the name and the parents' ids. E-mail addresses are not part of it and
// need a read per parent, which is left to readParents().
ParentsDialog::ParentsDialog(AppContext &context, QString schoolId, const cloud::DocumentSnapshot &student,
                             QWidget *parent)
    : QDialog(parent), m_context(context), m_schoolId(std::move(schoolId)),
      m_texts(new ui::TextBinder(*context.localeProvider, this))
{
    setObjectName(QStringLiteral("parentsDialog"));
    setModal(true);
    setMinimumWidth(420);
    const model::Student record = model::Student::fromSnapshot(student);
    m_studentName = record.studentName.value_or(QString());
    m_parentIds = record.linkedParentUids;
    if (!record.studentName)
        m_studentName = m_texts->text(texts::thisStudent);
    // The widgets must exist before the language callback is registered, since that callback fills
    // the list and redraws.
    build();
    // The entries get their texts when they are created and are not bound to the language, so they
    // are built anew.
    m_texts->onChange([this] {
        rebuildList();
        redraw();
    });
    // The details are read once the dialog is first drawn.
    QTimer::singleShot(
        0, this, [this] { core::async::startDetached(readParents(), QStringLiteral("ParentsDialog")); });
}

// Creates the fixed widgets once. What depends on the state, such as the title and the wording of
// the confirm button, is left to redraw().
void ParentsDialog::build()
{
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    ui::Theme::setTextRole(m_title, "heading");

    m_pages = new QStackedWidget(this);
    auto *loading = new QWidget(m_pages);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ui::ProgressRing(loading), 0, Qt::AlignCenter);
    auto *scroll = new QScrollArea(m_pages);
    // The list page follows the width of the scroll area, so that entries fill the row.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // As tall as its entries, up to a point; then it scrolls.
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scroll->setMaximumHeight(320);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_listPage = new QWidget;
    m_listPage->setObjectName(QStringLiteral("parentList"));
    m_listLayout = new QVBoxLayout(m_listPage);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_listPage);
    m_confirmText = new QLabel(m_pages);
    m_confirmText->setObjectName(QStringLiteral("confirmText"));
    m_confirmText->setWordWrap(true);
    m_confirmText->setTextFormat(Qt::PlainText);
    // Added in the order of the Page values: loading 0, list 1, confirmation 2.
    m_pages->addWidget(loading);
    m_pages->addWidget(scroll);
    m_pages->addWidget(m_confirmText);
    m_pages->setMinimumHeight(48);

    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setProperty("variant", QStringLiteral("text"));
    m_close->setAutoDefault(false);
    m_texts->bind(m_close, texts::close);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_cancel->setAutoDefault(false);
    m_texts->bind(m_cancel, texts::cancel);
    // One button serves both actions, so redraw() gives it its words and its look before each
    // confirmation.
    m_confirm = new ui::BusyButton(this);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cancel, &QPushButton::clicked, this, &ParentsDialog::cancelConfirmation);
    connect(m_confirm, &QPushButton::clicked, this, &ParentsDialog::confirm);
}

// Replaces all entries with the present content of m_parents. It must run after each change of
// that list, because every entry's buttons remember an index into it.
void ParentsDialog::rebuildList()
{
    // Taking an item out of a layout deletes neither the item nor its widget, so both are deleted
    // here. The stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_parents.isEmpty()) {
        auto *none = new QLabel(m_texts->text(texts::noParents), m_listPage);
        none->setObjectName(QStringLiteral("noParentsText"));
        none->setWordWrap(true);
        m_listLayout->addWidget(none);
    }
    for (int i = 0; i < m_parents.size(); ++i) {
        auto *entry = new QWidget(m_listPage);
        entry->setObjectName(QStringLiteral("parentEntry"));
        auto *email = new QLabel(m_parents.at(i).email, entry);
        // The address is data and is shown as typed, without markup.
        email->setTextFormat(Qt::PlainText);
        ui::alignWithLayout(email);
        auto *reset = new QToolButton(entry);
        reset->setObjectName(QStringLiteral("resetPasswordButton"));
        reset->setAutoRaise(true);
        reset->setIcon(ui::Icons::icon(ui::IconName::ResetPassword));
        reset->setToolTip(m_texts->text(texts::resetParentPassword));
        auto *remove = new QToolButton(entry);
        remove->setObjectName(QStringLiteral("deleteParentButton"));
        remove->setAutoRaise(true);
        remove->setIcon(ui::Icons::icon(ui::IconName::Delete, ui::Theme::error));
        remove->setToolTip(m_texts->text(texts::deleteParentAccount));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 4, 0, 4);
        auto *icon = new QLabel(entry);
        icon->setPixmap(ui::Icons::icon(ui::IconName::Person).pixmap(20, 20));
        row->addWidget(icon);
        row->addWidget(email, 1);
        row->addWidget(reset);
        row->addWidget(remove);
        // The index is captured by value and is good until the next rebuild. askReset() and
        // askDelete() still check it against the list.
        connect(reset, &QToolButton::clicked, this, [this, i] { askReset(i); });
        connect(remove, &QToolButton::clicked, this, [this, i] { askDelete(i); });
        m_listLayout->addWidget(entry);
    }
    // Takes up spare height, so that a short list stays at the top.
    m_listLayout->addStretch();
}

// Brings the whole dialog in line with m_state, m_selected and m_busy. It can be called at any
// time after build(), and a change of those members shows only once it has run.
void ParentsDialog::redraw()
{
    const ui::TextBinder &t = *m_texts;
    const bool confirming = m_state == State::ConfirmReset || m_state == State::ConfirmDelete;
    // The selection is empty outside a confirmation, so the general wording stands in for the
    // address.
    const QString email = m_selected ? m_selected->email : t(texts::thisParent);
    QString title = t(texts::manageParentsTitle).arg(t.isolate(m_studentName));
    if (m_state == State::ConfirmReset) {
        title = t(texts::confirmResetTitle);
        // Both values go into one arg() call, which fills the places in a single pass. With two
        // calls, a "%2" inside the address would be taken for a place to fill.
        m_confirmText->setText(
            t(texts::confirmResetText)
                .arg(t.isolate(email),
                     t.isolate(m_context.settings.defaultTemporaryPassword.value_or(QString()))));
        m_confirm->setText(t(texts::confirmReset));
        m_confirm->setProperty("variant", QStringLiteral("primary"));
    } else if (m_state == State::ConfirmDelete) {
        title = t(texts::confirmDeletionTitle);
        m_confirmText->setText(t(texts::confirmDeleteText).arg(t.isolate(email)));
        m_confirm->setText(t(texts::deleteButton));
        m_confirm->setProperty("variant", QStringLiteral("destructive"));
    }
    // A style sheet does not look at a changed property by itself. Removing and applying the style
    // again makes the button take the look of its new variant.
    m_confirm->style()->unpolish(m_confirm);
    m_confirm->style()->polish(m_confirm);
    m_title->setText(title);
    setWindowTitle(title);
    const int page = m_state == State::Loading ? LoadingPage : confirming ? ConfirmPage : ListPage;
    m_pages->setCurrentIndex(page);
    // The dialog takes the size of the page shown, not of the largest one.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setSizePolicy(i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                          i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // Close belongs to the loading and list pages, while Cancel and Confirm belong to the
    // confirmation.
    m_close->setVisible(!confirming);
    m_cancel->setVisible(confirming);
    m_confirm->setVisible(confirming);
    m_cancel->setEnabled(!m_busy);
    m_confirm->setBusy(m_busy);
    // Comes last, because the fitting size depends on the page policies and the visible buttons
    // set above.
    adjustSize();
}

void ParentsDialog::askReset(int index)
{
    if (m_busy || index < 0 || index >= m_parents.size())
        return;
    // A copy of the entry, not its index, so the choice does not depend on the list staying as it
    // is.
    m_selected = m_parents.at(index);
    m_state = State::ConfirmReset;
    redraw();
}

// Works like askReset() and differs in the state, from which redraw() takes the wording and
// confirm() the action.
void ParentsDialog::askDelete(int index)
{
    if (m_busy || index < 0 || index >= m_parents.size())
        return;
    m_selected = m_parents.at(index);
    m_state = State::ConfirmDelete;
    redraw();
}

void ParentsDialog::cancelConfirmation()
{
    // A request already under way cannot be called back, so the confirmation stays until it has
    // ended.
    if (m_busy)
        return;
    m_selected.reset();
    m_state = State::List;
    redraw();
}

void ParentsDialog::confirm()
{
    if (m_busy || !m_selected)
        return;
    // The state decides which action is sent, so a call outside the two confirmations must send
    // nothing.
    if (m_state != State::ConfirmReset && m_state != State::ConfirmDelete)
        return;
    core::async::startDetached(sendRequest(m_state == State::ConfirmReset), QStringLiteral("ParentsDialog"));
}

// Reads the parents one after another in the order of m_parentIds and shows them together at the
// end. It runs when the dialog opens and again after a deletion.
QCoro::Task<> ParentsDialog::readParents()
{
    const core::async::Guard guard(this);
    const core::LocaleProvider &locale = m_texts->locale();
    QPointer<QWidget> page(parentWidget());
    m_state = State::Loading;
    redraw();
    // Collected apart from m_parents, so the list keeps its old content until the reading has
    // ended.
    QList<Parent> parents;
    std::optional<QString> failure;
    // Walks over a copy of the ids: the loop is suspended at each read, and the member could
    // change or vanish with the dialog meanwhile.
    for (const QString &id : QStringList(m_parentIds)) {
        try {
            auto reading = m_context.store->getDocument(
                cloud::CollectionPath::parse(model::collection::users).document(id));
            const cloud::DocumentSnapshot document = co_await std::move(reading);
            // A parent whose document is gone is left out without a word.
            if (document.exists())
                parents.append({id, model::UserRecord::fromSnapshot(document).email.value_or(
                                        m_texts->text(texts::noEmailFound))});
        } catch (...) {
            failure = core::failureText(std::current_exception(), locale);
        }
        // Checked after each read and before anything else, since the members are gone once the
        // dialog is. A closed dialog ends the reading without a message.
        if (!guard)
            co_return;
        if (failure)
            break;
    }
    if (failure) {
        core::log::line(QStringLiteral("Error fetching parent data: ") + *failure);
        if (page)
            ui::showMessage(page, m_texts->text(texts::errorFetchingParents).arg(*failure),
                            ui::MessageKind::Failure);
    }
    // After a failure the parents read before it are kept: if the second of three reads fails, the
    // first parent is listed.
    m_parents = parents;
    m_state = State::List;
    rebuildList();
    redraw();
}

// Sends the confirmed action for m_selected, which must be set; confirm() sees to that. A failed
// action and a reset both return to the list as it was, while a deletion reads the list again.
QCoro::Task<> ParentsDialog::sendRequest(bool reset)
{
    const core::async::Guard guard(this);
    QPointer<QWidget> page(parentWidget());
    // Copied before the first wait, because the id is needed after it.
    const Parent parent = *m_selected;
    m_busy = true;
    redraw();
    // Lives in the coroutine's frame, so it is still there while the write it started is awaited.
    const core::TaskRequest requests(*m_context.store, m_context.settings.defaultTemporaryPassword);
    const core::LocaleProvider &locale = m_texts->locale();
    std::optional<QString> failure;
    try {
        auto writing = reset ? requests.resetParentPassword(parent.id, m_schoolId)
                             : requests.deleteParentAccount(parent.id, m_schoolId);
        co_await std::move(writing);
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    if (!guard)
        co_return;
    const ui::TextBinder &t = *m_texts;
    // Messages go to the page if it still exists, otherwise to the dialog, which the check above
    // has shown to be alive.
    QWidget *anchor = page ? page.data() : this;
    if (failure) {
        ui::showMessage(anchor, t(reset ? texts::resetFailed : texts::deleteFailed).arg(*failure),
                        ui::MessageKind::Failure);
    } else if (reset) {
        ui::showMessage(anchor, t(texts::resetSent), ui::MessageKind::Success);
    } else {
        // readParents() goes by these ids and not by the student's document, so the id must be
        // gone before the list is read again: with A and B linked and B deleted, only A is read.
        m_parentIds.removeAll(parent.id);
        ui::showMessage(anchor, t(texts::deleteSent), ui::MessageKind::Removal);
        Q_EMIT parentDeleted();
        // readParents() does not touch m_busy, and with it still set the buttons of the new list
        // would do nothing.
        m_busy = false;
        m_selected.reset();
        auto reading = readParents();
        co_await std::move(reading);
        // Leaves at once, because the dialog may have been closed during that reading and
        // readParents() has already set the state and redrawn.
        co_return;
    }
    m_busy = false;
    m_selected.reset();
    m_state = State::List;
    redraw();
}

} // namespace orvella::features::admin::students
