/*
 * Shows the live list of one school's admins or teachers as cards and sends account requests for
 * them. A query listener fills the account list and each snapshot rebuilds the cards from it. A
 * click on a card's button goes through a confirmation to a coroutine that sends the request and
 * reports the outcome in a message. Accounts whose deletion has been requested are kept in a set
 * that the cards, the question and the sending all consult through one test, so the school keeps
 * at least one admin not marked for deletion.
 */
#include "SchoolAccountsPage.h"

#include "SuperAdminTexts.h"
#include "cloud/CloudError.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/model/DataModel.h"
#include "core/tasks/TaskRequest.h"
#include "ui/AsyncContent.h"
#include "ui/Card.h"
#include "ui/CardColumn.h"
#include "ui/ConfirmationDialog.h"
#include "ui/Icons.h"
#include "ui/MessageBar.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvella::features::super_admin {

namespace {

// Label handed to startDetached with the sending task. Inside the constructor the parameter of the
// same name hides it.
const QString context = QStringLiteral("SchoolAccountsPage");

// What one kind of request shows, from button to final message. The texts are held as pointers and
// resolved with text() at the moment they are shown.
struct RequestLook {
    const core::LocalizedText *hint;
    ui::IconName icon;
    QColor colour;
    const core::LocalizedText *title;
    const core::LocalizedText *text;
    const core::LocalizedText *confirm;
    const core::LocalizedText *sent;
    const core::LocalizedText *failed;
    const char *objectName;
};

// The request's enum value is the index into the table, so the rows must stand in the order of the
// enum: a new or moved value needs its row at the same position.
const RequestLook &look(SchoolAccountsPage::Request request)
{
    static const RequestLook looks[] = {
        {&texts::resetPassword, ui::IconName::ResetPassword, ui::Theme::removal, &texts::resetTitle,
         &texts::resetText, &texts::resetConfirm, &texts::resetSent, &texts::resetFailed,
         "resetPasswordButton"},
        {&texts::removeEditMode, ui::IconName::Lock, ui::Theme::information, &texts::removeEditModeTitle,
         &texts::removeEditModeText, &texts::removeEditModeConfirm, &texts::removeEditModeSent,
         &texts::removeEditModeFailed, "removeEditModeButton"},
        {&texts::deleteAdmin, ui::IconName::DeleteForever, ui::Theme::error, &texts::deleteAdminTitle,
         &texts::deleteAdminText, &texts::deletePermanently, &texts::deleteAdminSent,
         &texts::deleteAdminFailed, "deleteAccountButton"},
    };
    return looks[static_cast<int>(request)];
}

} // namespace

SchoolAccountsPage::SchoolAccountsPage(AppContext &context, Kind kind, QString prefix, QString schoolName,
                                       QWidget *parent)
    : QWidget(parent), m_context(context), m_kind(kind), m_prefix(std::move(prefix)),
      m_schoolName(std::move(schoolName)), m_content(new ui::AsyncContent(this)), m_column(new ui::CardColumn)
{
    setObjectName(kind == Kind::Admins ? QStringLiteral("schoolAdminsPage")
                                       : QStringLiteral("schoolTeachersPage"));
    m_content->setObjectName(QStringLiteral("accountsContent"));
    m_content->setContent(m_column);
    m_content->showLoading();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    // From here on the member is used, not the prefix parameter, which was moved from in the
    // initialiser list. The same value later goes out with each request.
    const QString role = kind == Kind::Admins ? model::role::admin : model::role::teacher;
    m_listener = m_context.store->listenQuery(
        cloud::Query(cloud::CollectionPath::parse(model::collection::users))
            .where(model::field::schoolId, cloud::FilterOp::Equal, cloud::Value(m_prefix))
            .where(model::field::role, cloud::FilterOp::Equal, cloud::Value(role))
            .orderBy(model::field::fullName),
        [this](const cloud::QuerySnapshot &snapshot) {
            m_accounts.clear();
            QSet<QString> present;
            for (const cloud::DocumentSnapshot &document : snapshot) {
                m_accounts.append(model::UserRecord::fromSnapshot(document));
                present.insert(document.id());
            }
            // A requested deletion that the backend has carried out (or refused) needs no
            // remembering once the list has moved on without it.
            m_deletionRequested.intersect(present);
            // The cards come after the set is trimmed and the list refilled, because canDelete()
            // reads both to decide which delete buttons are enabled.
            rebuildCards();
            if (m_accounts.isEmpty())
                m_content->showEmpty(text(m_kind == Kind::Admins ? texts::noAdmins : texts::noTeachers));
            else
                m_content->showContent();
        },
        [this](const cloud::CloudError &error) {
            // With the list emptied, canDelete() counts no remaining accounts and refuses every
            // deletion until a new snapshot arrives.
            m_accounts.clear();
            rebuildCards();
            m_content->showError(text(texts::errorWith).arg(failureText(error)));
        });
}

SchoolAccountsPage::~SchoolAccountsPage() = default;

QString SchoolAccountsPage::title() const
{
    return text(m_kind == Kind::Admins ? texts::adminsTitle : texts::teachersTitle).arg(m_schoolName);
}

// Counts the accounts not yet marked for deletion and allows another only while more than one is
// left. With admins A, B and C and A marked, two remain, so B may go; once B is marked too, one
// remains and C is refused. Teachers are never deletable here.
bool SchoolAccountsPage::canDelete(const QString &uid) const
{
    if (m_kind != Kind::Admins || m_deletionRequested.contains(uid))
        return false;
    qsizetype remaining = 0;
    for (const model::UserRecord &account : m_accounts) {
        if (!m_deletionRequested.contains(account.id))
            ++remaining;
    }
    return remaining > 1;
}

void SchoolAccountsPage::rebuildCards()
{
    QList<QWidget *> cards;
    for (const model::UserRecord &account : std::as_const(m_accounts)) {
        auto *card = new ui::Card;
        card->setObjectName(QStringLiteral("accountCard"));
        auto *icon = new QLabel(card);
        icon->setPixmap(ui::Icons::icon(m_kind == Kind::Admins ? ui::IconName::Admin : ui::IconName::Teacher,
                                        ui::Theme::success)
                            .pixmap(28, 28));
        auto *name = new QLabel(account.fullName.value_or(text(texts::unnamed)), card);
        name->setObjectName(QStringLiteral("accountName"));
        // Plain text keeps a stored name that contains markup from being rendered as rich text.
        name->setTextFormat(Qt::PlainText);
        ui::Theme::setTextRole(name, "heading");
        auto *email = new QLabel(account.email.value_or(text(texts::noEmail)), card);
        email->setObjectName(QStringLiteral("accountEmail"));
        email->setTextFormat(Qt::PlainText);
        email->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ui::Theme::setTextRole(email, "muted");
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(name);
        lines->addWidget(email);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(icon);
        row->addLayout(lines, 1);
        // A teacher's card gets one button, an admin's card three.
        QList<Request> requests{Request::ResetPassword};
        if (m_kind == Kind::Admins)
            requests << Request::RemoveEditMode << Request::DeleteAccount;
        for (const Request request : std::as_const(requests)) {
            const RequestLook &shown = look(request);
            auto *button = new QToolButton(card);
            button->setObjectName(QString::fromLatin1(shown.objectName));
            button->setAutoRaise(true);
            button->setIconSize(QSize(22, 22));
            bool enabled = true;
            QString hint = text(*shown.hint);
            // The last unmarked admin and an account already marked both end up here, with the
            // button disabled and the same hint.
            if (request == Request::DeleteAccount && !canDelete(account.id)) {
                enabled = false;
                hint = text(texts::lastAdmin);
            }
            button->setIcon(ui::Icons::icon(shown.icon, enabled ? shown.colour : ui::Theme::disabled));
            button->setToolTip(hint);
            button->setEnabled(enabled);
            // The account is captured by value, since the next snapshot clears the list that the
            // loop's reference points into.
            connect(button, &QToolButton::clicked, this, [this, account, request] { ask(account, request); });
            row->addWidget(button);
        }
        card->body()->addLayout(row);
        cards.append(card);
    }
    m_column->setCards(cards);
}

void SchoolAccountsPage::ask(const model::UserRecord &account, Request request)
{
    // The same test that enables the button, repeated at the click so that no question is put for
    // a deletion that would be refused now.
    if (request == Request::DeleteAccount && !canDelete(account.id))
        return;
    const RequestLook &shown = look(request);
    // The stored name, or the list's placeholder when there is none.
    const QString name = account.fullName.value_or(text(texts::unnamed));
    ui::ConfirmationRequest question;
    question.title = text(*shown.title);
    // The reset text takes two values, the name and the temporary password, which is left blank
    // when none is set. Both are filled in by one arg() call, so a "%2" inside a name is not taken
    // for a placeholder.
    question.text =
        request == Request::ResetPassword
            ? text(*shown.text).arg(name, m_context.settings.defaultTemporaryPassword.value_or(QString()))
            : text(*shown.text).arg(name);
    question.confirmLabel = text(*shown.confirm);
    question.cancelLabel = text(texts::cancel);
    if (request == Request::DeleteAccount)
        question.destructive = true;
    else
        question.confirmColour = shown.colour;
    ui::ConfirmationDialog::ask(this, question, [this, account, request](bool confirmed) {
        if (confirmed)
            core::async::startDetached(send(account, request), context);
    });
}

// Takes its arguments by value because the coroutine can outlive the callback that started it.
QCoro::Task<> SchoolAccountsPage::send(model::UserRecord account, Request request)
{
    // Created before the first suspension, so that after the wait it can tell whether the page
    // still exists.
    const core::async::Guard guard(this);
    if (request == Request::DeleteAccount) {
        // Checked again: another deletion may have been asked for while this one was confirmed.
        if (!canDelete(account.id))
            co_return;
        // Marked before the request is awaited, so a second deletion confirmed meanwhile already
        // sees it. With two admins, marking one leaves one remaining and the rebuild disables the
        // other's delete button.
        m_deletionRequested.insert(account.id);
        rebuildCards();
    }
    const core::TaskRequest requests(*m_context.store, m_context.settings.defaultTemporaryPassword);
    // Being set is what signals failure, so even an empty error text counts as one.
    std::optional<QString> failure;
    try {
        auto sending = request == Request::ResetPassword ? requests.resetUserPassword(account.id, m_prefix)
                       : request == Request::RemoveEditMode
                           ? requests.removeEditModePassword(account.id, m_prefix)
                           : requests.deleteUserAccount(account.id, m_prefix);
        co_await std::move(sending);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // The page may have been closed during the wait; members and message bar must not be touched
    // then.
    if (!guard)
        co_return;
    const RequestLook &shown = look(request);
    if (failure) {
        // After a failed deletion the account counts as remaining again, and the rebuild can
        // enable delete buttons. On success the mark stays until a snapshot arrives without the
        // account.
        m_deletionRequested.remove(account.id);
        rebuildCards();
        ui::showMessage(this, text(*shown.failed) + QStringLiteral(": ") + *failure,
                        ui::MessageKind::Failure);
    } else {
        ui::showMessage(this, text(*shown.sent), ui::MessageKind::Success);
    }
}

} // namespace orvella::features::super_admin
