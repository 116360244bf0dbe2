/*
 * Shows a live list of a school's administrators and sends requests for new ones. start() opens a
 * query whose snapshots land in m_admins and whose errors land in m_error; rebuildRows() turns the
 * snapshot into cards and redraw() picks which state of the list is visible. Adding runs from
 * openAddDialog() through submit(), which checks the input, to sendRequest(), which writes the
 * request. A new account is never inserted here by hand but arrives through the query.
 */
#include "AdminAccountsSection.h"

#include "AdminAccountRow.h"
#include "SectionHeading.h"
#include "SettingsSession.h"
#include "SettingsTexts.h"
#include "cloud/AuthBackend.h"
#include "cloud/CloudError.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/model/UserRecord.h"
#include "core/tasks/TaskRequest.h"
#include "features/admin/EditModeProvider.h"
#include "ui/AsyncContent.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvella::features::admin::settings {

namespace {

using Outcome = ui::FormDialog::Outcome;

} // namespace

AdminAccountsSection::AdminAccountsSection(AdminScope &scope, SettingsSession &session, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_session(session),
      m_texts(new ui::TextBinder(*scope.app.localeProvider, this))
{
    setObjectName(QStringLiteral("adminAccountsSection"));
    build();
    // Rows are drawn for a language and a mode: e-mail addresses show in edit mode only.
    const auto rebuild = [this] {
        rebuildRows();
        redraw();
    };
    connect(&scope.editMode, &EditModeProvider::changed, this, rebuild);
    m_texts->onChange(rebuild);
}

AdminAccountsSection::~AdminAccountsSection() = default;

// The rows live in an area of their own inside m_list, so the loading, empty and error states can
// take their place without the rows being destroyed.
void AdminAccountsSection::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_addButton = new QPushButton(this);
    m_addButton->setObjectName(QStringLiteral("addAdminButton"));
    m_texts->bind(m_addButton, texts::addNewAdmin);
    addSectionHeading(layout, *m_texts, texts::adminsHeading, m_addButton);

    m_list = new ui::AsyncContent(this);
    m_list->setObjectName(QStringLiteral("adminList"));
    m_rowsArea = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsArea);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    m_list->setContent(m_rowsArea);
    layout->addWidget(m_list);
    connect(m_addButton, &QPushButton::clicked, this, &AdminAccountsSection::openAddDialog);
}

// Without a school id no query is opened, and the list never gets past its loading state.
void AdminAccountsSection::start()
{
    const std::optional<QString> schoolId = m_session.schoolId();
    if (!schoolId)
        return;
    using cloud::FilterOp;
    const cloud::Query admins =
        cloud::Query(cloud::CollectionPath::parse(model::collection::users))
            .where(model::field::role, FilterOp::Equal, cloud::Value(model::role::admin))
            .where(model::field::schoolId, FilterOp::Equal, cloud::Value(*schoolId))
            .orderBy(model::field::fullName);
    // The registration is a member: the handlers cannot outlive the section.
    m_listener = m_scope.app.store->listenQuery(
        admins,
        [this](const cloud::QuerySnapshot &documents) {
            // A snapshot replaces the previous one as a whole and also ends an earlier error.
            // m_indexError needs no reset, because redraw() reads it only while m_error is set.
            m_admins = documents;
            m_error.reset();
            rebuildRows();
            redraw();
        },
        [this](const cloud::CloudError &error) { onError(error); });
}

void AdminAccountsSection::onError(const cloud::CloudError &error)
{
    const QString details = error.code() + QStringLiteral(": ") + error.message();
    core::log::line(QStringLiteral(" Firestore Stream Error for Admins List: ") + details);
    // Firestore answers with this code when a query needs an index that does not exist, which can
    // happen here because two filters are combined with an ordering. redraw() then shows the
    // details; other errors get a general text.
    m_indexError = error.code() == cloud::ErrorCode::FailedPrecondition;
    m_error = details;
    redraw();
}

// Recreates all rows from the last snapshot, since a row cannot be updated in place. Before the
// first snapshot there is nothing to draw.
void AdminAccountsSection::rebuildRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    if (!m_admins)
        return;
    // A user document's id is compared with the signed-in uid to mark one's own row. With nobody
    // signed in, no row is marked.
    const std::optional<cloud::AuthUser> user = m_scope.app.auth->currentUser();
    const bool editMode = m_scope.editMode.isEditMode();
    for (const cloud::DocumentSnapshot &document : std::as_const(*m_admins)) {
        auto *row = new AdminAccountRow(model::UserRecord::fromSnapshot(document),
                                        user && user->uid == document.id(), editMode, *m_texts, m_rowsArea);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
}

void AdminAccountsSection::redraw()
{
    // The order matters: an error wins over rows from an earlier snapshot, which are kept but not
    // shown. An unset m_admins means no answer yet, whereas an empty one means the school has no
    // administrators.
    if (m_error) {
        if (m_indexError)
            m_list->showError(m_texts->text(texts::adminsIndexError).arg(m_texts->isolate(*m_error)), true);
        else
            m_list->showError(m_texts->text(texts::adminsGeneralError));
    } else if (!m_admins) {
        m_list->showLoading(m_texts->text(texts::loading));
    } else if (m_admins->isEmpty()) {
        m_list->showEmpty(texts::noAdminsEnglish);
    } else {
        m_list->showContent();
    }
    m_addButton->setEnabled(m_scope.editMode.isEditMode() && !m_session.isLoading());
}

void AdminAccountsSection::openAddDialog()
{
    // This check also covers submit(), which dereferences the school id without testing it.
    if (!m_session.isValid() || !m_session.schoolId()) {
        ui::showMessage(this, m_texts->text(texts::addAdminMissingConfiguration), ui::MessageKind::Failure);
        return;
    }
    if (!m_scope.editMode.isEditMode() || m_session.isLoading())
        return;
    auto *dialog = new ui::FormDialog(*m_scope.app.localeProvider, this);
    dialog->setObjectName(QStringLiteral("addAdminDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(texts::addAdminTitle);
    QLineEdit *name = dialog->addTextField("adminNameField", &texts::adminFullName, nullptr);
    QLineEdit *email = dialog->addTextField("adminEmailField", &texts::adminEmail, nullptr);
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    QLineEdit *department = dialog->addTextField("adminDepartmentField", &texts::adminDepartment, nullptr);
    const QString password = m_scope.app.settings.defaultTemporaryPassword.value_or(QString());
    // The password is captured by value because the dialog stays open after this method has
    // returned.
    for (QLabel *note : {dialog->addText([this, password] {
                             return m_texts->text(texts::temporaryPassword).arg(m_texts->isolate(password));
                         }),
                         dialog->addText([this] { return m_texts->text(texts::changeOnFirstLogin); })}) {
        ui::Theme::setTextRole(note, "muted");
        QFont small = note->font();
        // A 10 point font becomes 9 points.
        small.setPointSizeF(small.pointSizeF() * 0.9);
        note->setFont(small);
    }
    dialog->addCancelButton(texts::cancel);
    // The captured fields belong to the dialog, so they exist as long as its button can be
    // pressed. Their text is read at the time of the press.
    dialog->setPrimaryButton("saveAdminButton", texts::saveAdmin, [this, name, email, department] {
        return submit(name->text(), email->text(), department->text());
    });
    dialog->open();
    name->setFocus();
}

// Decides whether the dialog may close. Stay leaves it open with the input in place, so the user
// can correct it.
QCoro::Task<Outcome> AdminAccountsSection::submit(QString name, QString email, QString department)
{
    // Trimming comes before the checks, so a field holding only spaces counts as empty and the
    // request carries no outer spaces.
    name = name.trimmed();
    email = email.trimmed();
    department = department.trimmed();
    if (name.isEmpty() || email.isEmpty() || department.isEmpty()) {
        ui::showMessage(this, m_texts->text(texts::enterAllFields), ui::MessageKind::Failure);
        co_return Outcome::Stay;
    }
    if (!model::looksLikeEmailAddress(email)) {
        ui::showMessage(this, m_texts->text(texts::invalidEmail), ui::MessageKind::Failure);
        co_return Outcome::Stay;
    }
    // The dialog closes before the request is written; the account shows up in the list once the
    // backend has made it.
    core::async::startDetached(sendRequest(name, email, department, *m_session.schoolId()),
                               QStringLiteral("AdminAccountsSection"));
    co_return Outcome::Close;
}

// The arguments are taken by value, because the dialog they came from closes while the request is
// still being written.
QCoro::Task<> AdminAccountsSection::sendRequest(QString name, QString email, QString department,
                                                QString schoolId)
{
    const core::async::Guard guard(this);
    const core::TaskRequest requests(*m_scope.app.store, m_scope.app.settings.defaultTemporaryPassword);
    const core::LocaleProvider &locale = m_texts->locale();
    std::optional<QString> failure;
    try {
        auto request = requests.createAdmin(email, name, department, schoolId);
        co_await std::move(request);
    } catch (...) {
        // The failure is logged before the guard is tested, so it is recorded even if the section
        // has gone. Only the message needs a living section.
        failure = core::failureText(std::current_exception(), locale);
        core::log::line(QStringLiteral("Error sending admin creation task: ") + *failure);
    }
    if (!guard)
        co_return;
    if (failure)
        ui::showMessage(this, m_texts->text(texts::requestFailed).arg(*failure), ui::MessageKind::Failure);
    else
        ui::showMessage(this, m_texts->text(texts::adminRequestSent), ui::MessageKind::Success);
}

} // namespace orvella::features::admin::settings
