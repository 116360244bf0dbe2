/*
 * Builds the admin dashboard, runs one store query per count and puts the switch to edit mode
 * behind a password dialog. The constructor creates the widgets, connects the signals, then starts
 * the clock and the counts. Each count lands in its own slot of m_counts, and redraw() turns those
 * slots, the loading and school flags and the shared edit mode into what is on screen, so handlers
 * change state first and redraw afterwards. Choosing Edit reads the signed-in user's profile and
 * opens either the unlock or the set-password dialog; accepting one of them turns the mode on.
 */
#include "AdminDashboardView.h"

#include "ChangePasswordDialog.h"
#include "ClockCard.h"
#include "DashboardTexts.h"
#include "SetPasswordDialog.h"
#include "UnlockDialog.h"
#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "cloud/Query.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolContext.h"
#include "core/state/SchoolCounts.h"
#include "core/state/UserProvider.h"
#include "features/admin/EditModeProvider.h"
#include "ui/AsyncContent.h"
#include "ui/CountCard.h"
#include "ui/LanguagePicker.h"
#include "ui/MessageBar.h"
#include "ui/ResponsiveCardGrid.h"
#include "ui/SegmentedToggle.h"
#include "ui/TextBinder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace orvella::features::admin::dashboard {

namespace {

// Labels in the order of the counts.
const std::array<const core::LocalizedText *, core::allSchoolCounts.size()> countLabels{
    &texts::activeStudents,   &texts::totalClasses,     &texts::totalTeachers, &texts::registeredParents,
    &texts::archivedStudents, &texts::unlinkedStudents, &texts::admins,
};

} // namespace

// build() has to run first: the handlers connected below and start() use the widgets it creates.
// start() comes last because it ticks the clock card and redraws straight away.
AdminDashboardView::AdminDashboardView(AdminScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_clock(new QTimer(this)),
      m_texts(new ui::TextBinder(*scope.app.localeProvider, this))
{
    setObjectName(QStringLiteral("adminDashboardView"));
    build();
    // The edit mode lives in the shared scope, not in this view, so the toggle follows its change
    // signal, including a change made elsewhere.
    connect(&scope.editMode, &EditModeProvider::changed, this, &AdminDashboardView::redraw);
    m_texts->onChange([this] { retranslate(); });
    connect(scope.app.userProvider, &core::UserProvider::changed, this, &AdminDashboardView::showChatState);
    start();
}

AdminDashboardView::~AdminDashboardView() = default;

void AdminDashboardView::build()
{
    m_states = new ui::AsyncContent(this);
    m_states->setObjectName(QStringLiteral("dashboardStates"));

    // The card grid scrolls by itself; the header stays on top.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("dashboardContent"));

    m_title = new QLabel(m_content);
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(22);
    m_title->setFont(titleFont);
    auto *pickerCard = new ui::Card(m_content);
    pickerCard->setObjectName(QStringLiteral("languageCard"));
    m_languagePicker = new ui::LanguagePicker(*m_scope.app.localeProvider, pickerCard);
    pickerCard->body()->setContentsMargins(8, 4, 8, 4);
    pickerCard->addContent(m_languagePicker);
    // The school's daily chat lock, while it is on: what teachers and parents meet in their apps.
    m_chatState = new QLabel(m_content);
    m_chatState->setObjectName(QStringLiteral("chatState"));
    m_chatState->setWordWrap(true);
    m_chatState->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(ui::Theme::removal.name()));
    m_chatState->hide();
    auto *header = new QHBoxLayout;
    header->addWidget(m_title);
    header->addSpacing(16);
    // The stretch factor gives the word-wrapped lock message the spare width and keeps the
    // language card at the right end.
    header->addWidget(m_chatState, 1);
    header->addWidget(pickerCard);

    m_clockCard = new ClockCard(m_content);
    QList<QWidget *> cards{m_clockCard};
    // m_countCards leaves out the clock, so index i means the same count in m_countCards,
    // m_counts, countLabels and core::allSchoolCounts. The grid list does contain the clock and is
    // therefore shifted by one: count 0 is the grid's second card.
    for (int i = 0; i < countCardCount; ++i) {
        auto *card = new ui::CountCard(ui::schoolCountIcon(core::allSchoolCounts.at(i)), m_content);
        card->setObjectName(QStringLiteral("countCard%1").arg(i));
        m_countCards.append(card);
        cards.append(card);
    }
    m_modeCard = new ui::Card(m_content);
    m_modeCard->setObjectName(QStringLiteral("modeCard"));
    auto *modeIcon = new QLabel(m_modeCard);
    modeIcon->setPixmap(ui::Icons::icon(ui::IconName::Mode, ui::Theme::success).pixmap(40, 40));
    modeIcon->setAlignment(Qt::AlignCenter);
    m_modeHeading = new QLabel(m_modeCard);
    m_modeHeading->setAlignment(Qt::AlignCenter);
    QFont bold = m_modeHeading->font();
    bold.setBold(true);
    m_modeHeading->setFont(bold);
    m_modeToggle = new ui::SegmentedToggle(m_modeCard);
    m_modeToggle->setObjectName(QStringLiteral("modeToggle"));
    m_modeCard->body()->addStretch();
    m_modeCard->body()->addWidget(modeIcon);
    m_modeCard->body()->addWidget(m_modeHeading);
    m_modeCard->body()->addWidget(m_modeToggle, 0, Qt::AlignCenter);
    m_modeCard->body()->addStretch();
    cards.append(m_modeCard);

    m_grid = new ui::ResponsiveCardGrid(m_content);
    m_grid->setCards(cards);

    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(16, 16, 16, 16);
    contentLayout->addLayout(header);
    contentLayout->addSpacing(24);
    contentLayout->addWidget(m_grid, 1);

    m_states->setContent(m_content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_states);

    // Segment 0 is View and segment 1 is Edit, as set in retranslate(). Leaving edit mode needs no
    // password. A click on Edit only starts a request: redraw() first puts the toggle back to the
    // actual mode, and it moves to Edit once a dialog has been accepted.
    connect(m_modeToggle, &ui::SegmentedToggle::segmentChosen, this, [this](int index) {
        if (index == 0) {
            m_scope.editMode.setEditMode(false);
            redraw(); // the toggle shows the mode, whatever was clicked
        } else {
            redraw();
            if (!isEditRequestPending())
                core::async::startDetached(chooseEdit(), QStringLiteral("AdminDashboardView"));
        }
    });
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &AdminDashboardView::tick);
}

// Without a school ID no query is started and the error state replaces the whole content, while
// the clock timer keeps running. With one, the counts run side by side and the content appears at
// once; each card shows its own progress until its count is in.
void AdminDashboardView::start()
{
    m_clock->start();
    // The timer first fires after a full interval, so this fills the clock card without a second
    // of blank text.
    tick();
    m_loading = true;
    m_schoolId = m_scope.schoolContext.schoolId();
    if (m_schoolId) {
        core::log::line(
            QStringLiteral("AdminDashboardView: Initialized with School ID: %1").arg(*m_schoolId));
        for (int i = 0; i < countCardCount; ++i)
            core::async::startDetached(runCount(i), QStringLiteral("AdminDashboardView"));
        m_schoolIdValid = true;
    } else {
        core::log::line(QStringLiteral(
            "CRITICAL ERROR in AdminDashboardView: School ID is null. Dashboard features will be disabled."));
        m_schoolIdValid = false;
    }
    m_loading = false;
    // m_loading and m_schoolIdValid are final only here. A redraw() from a count that finished
    // inside the loop would still have shown the loading state.
    redraw();
}

// Runs one count and stores its result. The view may be destroyed during the wait, so everything
// needed afterwards is taken into locals beforehand, and members are touched again only once the
// guard has confirmed that the view still exists. A failure doesn't leave the coroutine: it
// becomes value -1 with a readable error, so one failed count leaves the other cards alone.
QCoro::Task<> AdminDashboardView::runCount(int index)
{
    const core::async::Guard guard(this);
    const core::LocaleProvider &locale = m_texts->locale();
    const core::SchoolCountQuery &spec = core::schoolCountQuery(core::allSchoolCounts.at(index));
    const QString schoolId = *m_schoolId;
    const cloud::Query query = spec.forSchool(schoolId);
    CountState state;
    try {
        auto count = m_scope.app.store->count(query);
        state.value = co_await std::move(count);
    } catch (const std::exception &) {
        state.value = -1;
        state.error = core::failureText(std::current_exception(), locale);
        core::log::line(
            QStringLiteral("AdminDashboardView: Error fetching count for %1 (school %2, filter %3): %4")
                .arg(spec.collection, schoolId, spec.describe(schoolId), state.error));
    }
    // Set on success and on failure alike; otherwise a failed card would stay pending forever.
    state.done = true;
    if (!guard)
        co_return;
    m_counts[index] = state;
    redraw();
}

// Reads the app's clock anew on every tick instead of adding a second, so late or skipped timer
// events cause no drift. The locale is looked up each time too, which lets a language change reach
// the card.
void AdminDashboardView::tick()
{
    const QDateTime now = m_scope.app.clock->nowDateTime().toLocalTime();
    m_clockCard->showTime(now, m_scope.app.localeProvider->localizations().formattingLocale());
}

// Sets each text that depends on the language. The final tick() and redraw() cover the parts drawn
// from state: the date format, the loading or error message and the toggle's selection after its
// segments were replaced.
void AdminDashboardView::retranslate()
{
    const ui::TextBinder &t = *m_texts;
    m_title->setText(t(texts::overview));
    showChatState();
    for (int i = 0; i < countCardCount; ++i)
        m_countCards[i]->setLabel(t(*countLabels.at(i)));
    m_modeHeading->setText(t(texts::mode));
    m_modeToggle->setSegments({t(texts::view), t(texts::edit)});
    tick();
    redraw();
}

void AdminDashboardView::showChatState()
{
    const core::UserProvider &user = *m_scope.app.userProvider;
    m_chatState->setVisible(user.isChatLocked());
    m_chatState->setText(user.isChatLocked() ? m_texts->text(texts::chatLocked).arg(user.chatLockMessage())
                                             : QString());
}

// Derives the whole display from the current state and can be called at any time after build().
// For a card, done=false gives the ring, done with -1 gives the error, and done with 0 shows the
// number 0, since an empty school is a valid result.
void AdminDashboardView::redraw()
{
    if (m_loading)
        m_states->showLoading(m_texts->text(texts::loading));
    else if (!m_schoolIdValid)
        m_states->showError(m_texts->text(texts::unavailable));
    else
        m_states->showContent();
    for (int i = 0; i < countCardCount; ++i) {
        const CountState &state = m_counts.at(i);
        if (!state.done)
            m_countCards[i]->showPending();
        else if (state.value < 0)
            // English only, like the error text it may carry.
            m_countCards[i]->showError(state.error.isEmpty() ? QStringLiteral("Error loading data")
                                                             : state.error);
        else
            m_countCards[i]->showValue(state.value);
    }
    m_modeToggle->setSelectedIndex(m_scope.editMode.isEditMode() ? 1 : 0);
}

// The dialog pointer clears itself when the dialog is deleted. The visibility check also covers a
// dialog that is already closed but not yet deleted, so a new request isn't refused in that gap.
bool AdminDashboardView::isEditRequestPending() const
{
    return m_readingProfile || (m_passwordDialog && m_passwordDialog->isVisible());
}

QCoro::Task<> AdminDashboardView::chooseEdit()
{
    const std::optional<cloud::AuthUser> user = m_scope.app.auth->currentUser();
    if (!user) {
        ui::showMessage(this, m_scope.app.localeProvider->text(texts::noCurrentUser),
                        ui::MessageKind::Failure);
        co_return;
    }
    const core::async::Guard guard(this);
    const cloud::DocumentPath path =
        cloud::CollectionPath::parse(model::collection::users).document(user->uid);
    // Set before the wait so that a second click on Edit during the read starts nothing. The early
    // return above happens before this point and leaves the flag untouched.
    m_readingProfile = true;
    std::optional<cloud::DocumentSnapshot> profile;
    std::exception_ptr failure;
    try {
        auto read = m_scope.app.store->getDocument(path);
        profile = co_await std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception is held back until the flag is cleared. Rethrowing it directly would leave the
    // flag set and block later clicks on Edit.
    if (guard)
        m_readingProfile = false;
    // A failed read opens nothing and reaches the crash hooks.
    if (failure)
        std::rethrow_exception(failure);
    if (!guard)
        co_return;
    // A missing field, a value that isn't a string and an empty string all count as "no password
    // yet" and lead to the dialog that sets one.
    const cloud::Value hash = profile->value(model::field::editModePasswordHash);
    if (hash.isString() && !hash.toString().isEmpty())
        openUnlockDialog(user->uid, hash.toString());
    else
        openSetPasswordDialog(user->uid);
}

void AdminDashboardView::showPasswordDialog(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Replaces the previous pointer, which may still refer to an unlock dialog that is just
    // finishing; that one deletes itself through the attribute above.
    m_passwordDialog = dialog;
    dialog->open();
}

void AdminDashboardView::openUnlockDialog(const QString &uid, const QString &storedHash)
{
    auto *dialog = new UnlockDialog(*m_scope.app.localeProvider, storedHash, this, this);
    // uid and storedHash are captured by value because the references passed in belong to
    // chooseEdit(), which has ended by the time the dialog finishes. Any other result, such as
    // cancelling, leaves the mode as it is.
    connect(dialog, &QDialog::finished, this, [this, uid, storedHash](int result) {
        if (result == QDialog::Accepted)
            enterEditMode();
        else if (result == UnlockDialog::ChangePasswordChosen)
            openChangePasswordDialog(uid, storedHash);
    });
    showPasswordDialog(dialog);
}

void AdminDashboardView::openSetPasswordDialog(const QString &uid)
{
    auto *dialog = new SetPasswordDialog(m_scope.app, uid, this, this);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            enterEditMode();
    });
    showPasswordDialog(dialog);
}

// Nothing listens for this dialog's result, so the user has to choose Edit again after changing
// the password.
void AdminDashboardView::openChangePasswordDialog(const QString &uid, const QString &storedHash)
{
    showPasswordDialog(new ChangePasswordDialog(m_scope.app, uid, storedHash, this, this));
}

void AdminDashboardView::enterEditMode()
{
    m_scope.editMode.setEditMode(true);
    ui::showMessage(this, m_scope.app.localeProvider->text(texts::editModeEnabled),
                    ui::MessageKind::Information);
}

} // namespace orvella::features::admin::dashboard
