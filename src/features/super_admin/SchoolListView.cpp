/*
 * Shows the list of schools and sends the operator's requests about them. A query listener feeds
 * received(), which stores the list and rebuilds the cards; each card's signals lead either to
 * schoolOpened() or through a confirmation to requestAction(). Creating a school goes from the
 * form dialog to createSchool(). The requests don't touch the stored list: a card changes only
 * when the listener delivers a new snapshot. The coroutines hold a guard, because the view may be
 * destroyed while they wait.
 */
#include "SchoolListView.h"

#include "SuperAdminTexts.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/model/DataModel.h"
#include "core/tasks/TaskRequest.h"
#include "ui/AsyncContent.h"
#include "ui/CardColumn.h"
#include "ui/ConfirmationDialog.h"
#include "ui/FloatingActionButton.h"
#include "ui/Icons.h"
#include "ui/MessageBar.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace orvella::features::super_admin {

namespace {

// Names this view to startDetached(). In the constructor the parameter of the same name hides it.
const QString context = QStringLiteral("SchoolListView");

// Returns null for a valid value, otherwise the address of the error passed in. That text must
// therefore outlive the call, as the constants in texts do. A value of spaces only counts as
// empty.
const core::LocalizedText *required(const QString &value, const core::LocalizedText &error)
{
    return value.trimmed().isEmpty() ? &error : nullptr;
}

// Checks the text exactly as typed, without trimming or raising its case: "ABC" passes, while
// "abc", "AB1" and "ABCD" get the format error. An empty field gets its own message.
const core::LocalizedText *checkPrefix(const QString &prefix)
{
    static const QRegularExpression threeCapitals(QStringLiteral("^[A-Z]{3}$"));
    if (prefix.isEmpty())
        return &texts::prefixRequired;
    return threeCapitals.match(prefix).hasMatch() ? nullptr : &texts::prefixFormat;
}

// The callable keeps a reference to the title, not a copy, so pass only texts that live at least
// as long as the dialog.
QLabel *heading(ui::FormDialog *dialog, const core::LocalizedText &title)
{
    QLabel *label = dialog->addText([&title] { return text(title); });
    ui::Theme::setTextRole(label, "heading");
    return label;
}

} // namespace

SchoolListView::SchoolListView(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_content(new ui::AsyncContent(this)),
      // Room below the last card for the floating button.
      m_column(new ui::CardColumn(96))
{
    setObjectName(QStringLiteral("schoolListView"));
    m_content->setObjectName(QStringLiteral("schoolsContent"));
    m_content->setContent(m_column);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    m_addButton = new ui::FloatingActionButton(this);
    m_addButton->setObjectName(QStringLiteral("addSchoolButton"));
    m_addButton->setIcon(ui::Icons::icon(ui::IconName::Add, ui::Theme::onPrimary));
    m_addButton->setLabel(text(texts::addNewSchool));
    connect(m_addButton, &QPushButton::clicked, this, &SchoolListView::openCreateDialog);

    // Comes before the listener is registered, so that the loading state can't cover a result that
    // has already arrived.
    m_content->showLoading();
    m_listener = m_context.store->listenQuery(
        cloud::Query(cloud::CollectionPath::parse(model::collection::schools))
            .orderBy(model::field::createdAt),
        [this](const cloud::QuerySnapshot &snapshot) {
            QList<SchoolCard::School> schools;
            for (const cloud::DocumentSnapshot &document : snapshot) {
                // Documents with incomplete data still get a card: a name that isn't a string is
                // replaced by the placeholder text, and a school without a boolean active flag
                // counts as active.
                const cloud::Value name = document.value(model::field::name);
                const cloud::Value active = document.value(model::field::isActive);
                schools.append({document.id(), name.isString() ? name.toString() : text(texts::unnamedSchool),
                                active.isBoolean() ? active.toBool() : true});
            }
            received(std::move(schools));
        },
        [this](const cloud::CloudError &error) {
            // Without a value the list is unknown, which differs from a known but empty list.
            // Rebuilding then removes the old cards, so that no outdated school stays behind the
            // error.
            m_schools.reset();
            rebuildCards();
            m_content->showError(text(texts::errorWith).arg(failureText(error)));
        });
}

SchoolListView::~SchoolListView() = default;

QWidget *SchoolListView::addButton() const
{
    return m_addButton;
}

// The list must be stored before the cards are rebuilt, because rebuildCards() reads it from the
// member. A later snapshot also replaces an error shown earlier, since both branches set the state
// of the content.
void SchoolListView::received(QList<SchoolCard::School> schools)
{
    m_schools = std::move(schools);
    rebuildCards();
    if (m_schools->isEmpty())
        m_content->showEmpty(text(texts::noSchools));
    else
        m_content->showContent();
}

// Replaces all cards rather than updating them, so pointers obtained from cards() shouldn't be
// kept across a snapshot. The loop runs over a copy of the list, or over an empty one when there
// is no value, which leaves the column without cards.
void SchoolListView::rebuildCards()
{
    m_cards.clear();
    QList<QWidget *> cards;
    for (const SchoolCard::School &school : m_schools ? *m_schools : QList<SchoolCard::School>()) {
        auto *card = new SchoolCard(school);
        // Each callback captures its own copy of the school, since the loop variable is gone by
        // the time the user clicks.
        connect(card, &SchoolCard::opened, this,
                [this, school] { Q_EMIT schoolOpened(school.prefix, school.name); });
        connect(card, &SchoolCard::deactivateRequested, this,
                [this, school] { askAction(school, Action::Deactivate); });
        connect(card, &SchoolCard::activateRequested, this,
                [this, school] { askAction(school, Action::Activate); });
        connect(card, &SchoolCard::deleteRequested, this,
                [this, school] { askAction(school, Action::Delete); });
        m_cards.append(card);
        cards.append(card);
    }
    m_column->setCards(cards);
}

// Creating ----------------------------------------------------------------------------------------

void SchoolListView::openCreateDialog()
{
    auto *dialog = new ui::FormDialog(*m_context.localeProvider, this);
    dialog->setObjectName(QStringLiteral("createSchoolDialog"));
    // The dialog is shown with open(), which returns at once, so it can't live on the stack and
    // has to delete itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(Qt::LeftToRight);
    dialog->setTitle(texts::createTitle);
    heading(dialog, texts::schoolDetails);
    QLineEdit *name =
        dialog->addTextField("schoolNameField", &texts::schoolName, nullptr,
                             [](const QString &value) { return required(value, texts::schoolNameRequired); });
    QLineEdit *prefix = dialog->addTextField("schoolPrefixField", &texts::schoolPrefix, nullptr, checkPrefix);
    dialog->validateWhileTyping(prefix);
    heading(dialog, texts::firstAdmin);
    QLineEdit *adminName =
        dialog->addTextField("adminNameField", &texts::adminFullName, nullptr,
                             [](const QString &value) { return required(value, texts::adminNameRequired); });
    // Only an empty text or a missing "@" is caught here: "admin" fails, "a@b" passes.
    QLineEdit *adminEmail =
        dialog->addTextField("adminEmailField", &texts::adminEmail, nullptr, [](const QString &value) {
            return value.isEmpty() || !value.contains(u'@') ? &texts::emailRequired : nullptr;
        });
    adminEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    const QString password = m_context.settings.defaultTemporaryPassword.value_or(QString());
    // The password is captured by value, so the callable remains valid after this function has
    // returned.
    QLabel *note = dialog->addText([password] { return text(texts::temporaryPasswordNote).arg(password); });
    note->setObjectName(QStringLiteral("temporaryPasswordNote"));
    ui::Theme::setTextRole(note, "muted");
    dialog->addCancelButton(texts::cancel);
    // The fields are read when the button is pressed, not when the dialog is built. The task's
    // outcome tells the dialog whether to close.
    dialog->setPrimaryButton("createButton", texts::create, [this, name, prefix, adminName, adminEmail] {
        return createSchool(name->text(), prefix->text(), adminName->text(), adminEmail->text());
    });
    dialog->open();
    name->setFocus();
}

// Looks up the document with the new prefix and sends the creation request only if there is none.
// The parameters are taken by value because the coroutine still needs them after it has been
// suspended. While the view exists the outcome is Close, even for a taken prefix or a failure, and
// the message bar tells the operator the result.
QCoro::Task<SchoolListView::Outcome> SchoolListView::createSchool(QString name, QString prefix,
                                                                  QString adminName, QString adminEmail)
{
    const core::async::Guard guard(this);
    // The document id is the prefix itself, so " abc " and "ABC" lead to the same school. Text
    // that has passed checkPrefix() is unchanged by this.
    const QString schoolId = prefix.trimmed().toUpper();
    std::optional<QString> failure;
    bool taken = false;
    try {
        // Only the school's own document is checked: the backend owns every other rule.
        auto reading = m_context.store->getDocument(
            cloud::CollectionPath::parse(model::collection::schools).document(schoolId));
        const cloud::DocumentSnapshot existing = co_await std::move(reading);
        taken = existing.exists();
        if (!taken) {
            // Lives in the same block as the awaited request, so it still exists when the
            // coroutine resumes.
            const core::TaskRequest requests(*m_context.store, m_context.settings.defaultTemporaryPassword);
            auto request = requests.createSchoolWithAdmin(schoolId, name.trimmed(), adminName.trimmed(),
                                                          adminEmail.trimmed());
            co_await std::move(request);
        }
    } catch (...) {
        // The exception is available only inside the handler, so its text is saved here and shown
        // further down, once the guard has been checked.
        failure = failureText(std::current_exception());
    }
    if (!guard)
        co_return Outcome::Stay;
    // The failure has to be tested first: when the lookup throws, taken is still false and the
    // last branch would report success.
    if (failure)
        ui::showMessage(this, text(texts::errorOccurred).arg(*failure), ui::MessageKind::Failure);
    else if (taken)
        ui::showMessage(this, text(texts::prefixTaken), ui::MessageKind::Failure);
    else
        ui::showMessage(this, text(texts::creationSent), ui::MessageKind::Success);
    co_return Outcome::Close;
}

// School actions ------------------------------------------------------------------------------------

void SchoolListView::askAction(const SchoolCard::School &school, Action action)
{
    // Only the wording and the look of the button depend on the action. Deletion sets the
    // destructive flag instead of a colour of its own.
    ui::ConfirmationRequest request;
    request.cancelLabel = text(texts::cancel);
    switch (action) {
    case Action::Deactivate:
        request.title = text(texts::deactivateTitle);
        request.text = text(texts::deactivateText).arg(school.name);
        request.confirmLabel = text(texts::deactivateConfirm);
        request.confirmColour = ui::Theme::removal;
        break;
    case Action::Activate:
        request.title = text(texts::activateTitle);
        request.text = text(texts::activateText).arg(school.name);
        request.confirmLabel = text(texts::activateConfirm);
        request.confirmColour = ui::Theme::success;
        break;
    case Action::Delete:
        request.title = text(texts::deleteTitle);
        request.text = text(texts::deleteText).arg(school.name);
        request.confirmLabel = text(texts::deletePermanently);
        request.destructive = true;
        break;
    }
    // The answer comes after this function has returned, so the callback holds a copy of the
    // school instead of the caller's reference.
    ui::ConfirmationDialog::ask(this, request, [this, school, action](bool confirmed) {
        if (confirmed)
            core::async::startDetached(requestAction(school, action), context);
    });
}

// Sends one confirmed request and reports whether it could be sent, not whether the backend has
// carried it out. Both parameters are copies that stay valid while the coroutine waits.
QCoro::Task<> SchoolListView::requestAction(SchoolCard::School school, Action action)
{
    const core::async::Guard guard(this);
    const core::TaskRequest requests(*m_context.store, m_context.settings.defaultTemporaryPassword);
    // Used only in the message. This choice and the one of the request below must agree, and both
    // treat every action other than Deactivate and Activate as a deletion, so a new action needs a
    // branch of its own in each.
    const QString taskType = action == Action::Deactivate ? model::taskType::deactivateSchool
                             : action == Action::Activate ? model::taskType::activateSchool
                                                          : model::taskType::deleteSchool;
    std::optional<QString> failure;
    try {
        auto request = action == Action::Deactivate ? requests.deactivateSchool(school.prefix)
                       : action == Action::Activate ? requests.activateSchool(school.prefix)
                                                    : requests.deleteSchool(school.prefix);
        co_await std::move(request);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // The view may have been destroyed during the wait, and the message needs it as its parent.
    if (!guard)
        co_return;
    if (failure)
        ui::showMessage(this, text(texts::errorOccurred).arg(*failure), ui::MessageKind::Failure);
    else
        ui::showMessage(this, text(texts::requestSent).arg(taskType, school.name),
                        ui::MessageKind::Information);
}

} // namespace orvella::features::super_admin
