/*
 * Shows which teachers of one school are moderators and, in edit mode, sets or clears that flag on
 * their account documents. load() reads the teachers and the flagged teachers into two lists;
 * fillCandidates(), rebuildCards() and redraw() then derive the combo box, the cards and the
 * button states from those lists and a few state members. A change goes through setModerator(),
 * which writes the flag and then calls the owner's callback instead of editing the lists, so they
 * change only in load(). Language and edit mode changes repeat the drawing steps without another
 * read.
 */
#include "ModeratorsTab.h"

#include "TeachersTexts.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "features/admin/EditModeProvider.h"
#include "ui/AsyncContent.h"
#include "ui/BusyButton.h"
#include "ui/Card.h"
#include "ui/CardColumn.h"
#include "ui/Icons.h"
#include "ui/LayoutAlignment.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvella::features::admin::teachers {

namespace {

const QString context = QStringLiteral("ModeratorsTab");

QLabel *textLabel(QWidget *parent, const char *objectName, const char *role)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    ui::Theme::setTextRole(label, role);
    ui::alignWithLayout(label);
    return label;
}

// A round avatar with the moderator's badge.
QLabel *avatar(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(40, 40);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(ui::Icons::icon(ui::IconName::Moderator, ui::Theme::primary).pixmap(22, 22));
    // The radius of 20 is half the fixed side of 40, which turns the square label into a circle;
    // the two numbers have to change together.
    label->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 20px;").arg(ui::Theme::primaryContainer.name()));
    return label;
}

} // namespace

// The combo box, the set button, the moderator list and the card column start without a parent and
// get one when they are placed in a layout or container below. The connections and the first load
// come last, because they use the finished widgets.
ModeratorsTab::ModeratorsTab(AdminScope &scope, QString schoolId, std::function<void()> onTeachersChanged,
                             QWidget *parent)
    : QWidget(parent), m_scope(scope), m_schoolId(std::move(schoolId)),
      m_onTeachersChanged(std::move(onTeachersChanged)),
      m_texts(new ui::TextBinder(*scope.app.localeProvider, this)), m_content(new ui::AsyncContent(this)),
      m_candidates(new QComboBox), m_setButton(new ui::BusyButton), m_moderatorList(new ui::AsyncContent),
      m_column(new ui::CardColumn)
{
    setObjectName(QStringLiteral("moderatorsTab"));
    auto *body = new QWidget;
    QLabel *promoteHeading = textLabel(body, "promoteHeading", "heading");
    m_texts->bind(promoteHeading, texts::promoteTeacher);
    QLabel *explanation = textLabel(body, "promoteExplanation", "muted");
    m_texts->bind(explanation, texts::promoteExplanation);
    QLabel *caption = textLabel(body, "candidateCaption", "muted");
    m_texts->bind(caption, texts::selectATeacher);

    m_candidates->setObjectName(QStringLiteral("candidateBox"));
    m_candidates->setMinimumWidth(250);
    // With this policy the preferred width follows the minimum contents length below and not the
    // longest name, so one long name cannot stretch the row.
    m_candidates->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_candidates->setMinimumContentsLength(22);
    m_setButton->setObjectName(QStringLiteral("setModeratorButton"));
    m_setButton->setProperty("variant", QStringLiteral("primary"));
    m_setButton->setIcon(ui::Icons::icon(ui::IconName::Moderator, QColor(Qt::white)));
    m_texts->bind(m_setButton, texts::set);
    auto *pickRow = new QHBoxLayout;
    pickRow->setSpacing(12);
    pickRow->addWidget(m_candidates);
    pickRow->addWidget(m_setButton);
    pickRow->addStretch();

    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    QLabel *currentHeading = textLabel(body, "currentHeading", "heading");
    m_texts->bind(currentHeading, texts::currentModerators);

    m_moderatorList->setObjectName(QStringLiteral("moderatorList"));
    m_moderatorList->setContent(m_column);

    // Adding the parentless widgets to a layout installed on body makes them children of body,
    // which then destroys them with itself.
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->setSpacing(8);
    layout->addWidget(promoteHeading);
    layout->addWidget(explanation);
    layout->addSpacing(4);
    layout->addWidget(caption);
    layout->addLayout(pickRow);
    layout->addSpacing(4);
    layout->addWidget(divider);
    layout->addWidget(currentHeading);
    layout->addWidget(m_moderatorList, 1);
    m_content->setObjectName(QStringLiteral("moderatorsContent"));
    m_content->setContent(body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_content);

    // QComboBox emits activated only when the user picks an entry, so the refill in
    // fillCandidates() does not come back through here.
    connect(m_candidates, &QComboBox::activated, this, [this](int index) {
        const QString id = m_candidates->itemData(index).toString();
        m_selected = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        redraw();
    });
    connect(m_setButton, &QPushButton::clicked, this, &ModeratorsTab::promoteSelected);
    // Edit mode decides whether a card has an email line and a working remove button. Both are
    // fixed when the card is built, so redraw() alone would not be enough.
    connect(&scope.editMode, &EditModeProvider::changed, this, [this] {
        rebuildCards();
        redraw();
    });
    // Bound labels follow the language through the binder, but the placeholder, the card texts and
    // the tooltips are set by hand and have to be produced again.
    m_texts->onChange([this] {
        fillCandidates();
        rebuildCards();
        redraw();
    });
    reload();
}

ModeratorsTab::~ModeratorsTab() = default;

// Defined here because the conversion to QWidget needs the complete BusyButton type, which the
// header only forward-declares.
QWidget *ModeratorsTab::setButton() const
{
    return m_setButton;
}

void ModeratorsTab::reload()
{
    core::async::startDetached(load(), context);
}

// Reads both lists and then redraws everything. Nobody awaits this task, so read failures are
// caught here and end up in the log and a message bar. Each run advances the generation first, so
// that an older run still waiting for its answer finds its guard stale and leaves the result to
// the newer one.
QCoro::Task<> ModeratorsTab::load()
{
    m_loadGeneration.advance();
    const core::async::Guard guard(this, m_loadGeneration);
    // Fetched before the first co_await, so the catch block can build the failure text without
    // reaching through a member of the tab.
    const core::LocaleProvider &locale = m_texts->locale();
    m_loading = true;
    redraw();
    // The common part of both reads. The query is const, so where() and orderBy() below extend a
    // result of their own and leave this one as it is.
    const cloud::Query teachersQuery =
        cloud::Query(cloud::CollectionPath::parse(model::collection::users))
            .where(model::field::schoolId, cloud::FilterOp::Equal, cloud::Value(m_schoolId))
            .where(model::field::role, cloud::FilterOp::Equal, cloud::Value(model::role::teacher));
    std::optional<QString> failure;
    // Answers are collected in locals, and the members change only after both reads succeed. If
    // the first read returns 12 teachers and the second fails, the 12 are dropped and the old pair
    // of lists stays consistent.
    QList<model::UserRecord> teachers;
    QList<model::UserRecord> moderators;
    try {
        auto reading = m_scope.app.store->getQuery(teachersQuery.orderBy(model::field::fullName));
        const cloud::QuerySnapshot all = co_await std::move(reading);
        for (const cloud::DocumentSnapshot &document : all)
            teachers.append(model::UserRecord::fromSnapshot(document));
        auto moderatorReading = m_scope.app.store->getQuery(
            teachersQuery.where(model::field::isModerator, cloud::FilterOp::Equal, cloud::Value(true))
                .orderBy(model::field::fullName));
        const cloud::QuerySnapshot flagged = co_await std::move(moderatorReading);
        for (const cloud::DocumentSnapshot &document : flagged)
            moderators.append(model::UserRecord::fromSnapshot(document));
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    // Logged ahead of the guard check and from locals alone, so a failure is recorded even when
    // this run has become stale.
    if (failure)
        core::log::line(QStringLiteral("Error fetching moderator data: ") + *failure);
    // A run overtaken by a newer load() leaves with m_loading still true; the newer run clears it.
    if (!guard)
        co_return;
    if (failure) {
        // The lists keep what they showed before.
        ui::showMessage(this, m_texts->text(texts::fetchFailed).arg(m_texts->isolate(*failure)),
                        ui::MessageKind::Failure);
    } else {
        m_teachers = std::move(teachers);
        m_moderators = std::move(moderators);
    }
    // Cleared after a failure as well; otherwise the page would stay on the loading view.
    m_loading = false;
    fillCandidates();
    rebuildCards();
    redraw();
}

// Offers the teachers who are not moderators yet. With teachers A, B and C and moderator B, the
// box holds A and C. A selected B is then not found, so the selection is dropped and the button
// goes off at the next redraw().
void ModeratorsTab::fillCandidates()
{
    QSet<QString> moderatorIds;
    for (const model::UserRecord &moderator : std::as_const(m_moderators))
        moderatorIds.insert(moderator.id);
    // Clearing and refilling would otherwise send index change signals for states that exist only
    // halfway through.
    const QSignalBlocker blocker(m_candidates);
    m_candidates->clear();
    m_candidates->setPlaceholderText(m_texts->text(texts::choosePromoteHint));
    for (const model::UserRecord &teacher : std::as_const(m_teachers)) {
        if (!moderatorIds.contains(teacher.id))
            m_candidates->addItem(teacher.fullName.value_or(texts::unnamedTeacherEnglish), teacher.id);
    }
    // The choice is restored by id, because positions shift when the list changes. Index -1 means
    // no choice and lets the placeholder show.
    const int index = m_selected ? m_candidates->findData(*m_selected) : -1;
    if (index < 0)
        m_selected.reset();
    m_candidates->setCurrentIndex(index);
}

// Builds a fresh card per moderator and hands the whole set to the column. It must run again
// whenever the moderators, edit mode, the language or m_removing change, since a card does not
// update itself.
void ModeratorsTab::rebuildCards()
{
    const bool editMode = m_scope.editMode.isEditMode();
    QList<QWidget *> cards;
    for (const model::UserRecord &moderator : std::as_const(m_moderators)) {
        auto *card = new ui::Card;
        card->setObjectName(QStringLiteral("moderatorCard"));
        auto *name = new QLabel(moderator.fullName.value_or(m_texts->text(texts::unnamedModerator)), card);
        name->setObjectName(QStringLiteral("moderatorName"));
        // By default a QLabel guesses whether its text is rich text; plain text shows a stored
        // name exactly as written.
        name->setTextFormat(Qt::PlainText);
        ui::Theme::setTextRole(name, "heading");
        ui::alignWithLayout(name);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(name);
        if (editMode) {
            auto *email = new QLabel(moderator.email.value_or(m_texts->text(texts::noEmail)), card);
            email->setObjectName(QStringLiteral("moderatorEmail"));
            email->setTextFormat(Qt::PlainText);
            ui::Theme::setTextRole(email, "muted");
            ui::alignWithLayout(email);
            lines->addWidget(email);
        }
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("removeModeratorButton"));
        remove->setAutoRaise(true);
        remove->setIcon(ui::Icons::icon(ui::IconName::Delete, ui::Theme::error));
        remove->setIconSize(QSize(22, 22));
        remove->setToolTip(m_texts->text(texts::removeModerator));
        // m_removing is keyed by id, so a removal under way blocks its own card while the others
        // stay usable.
        remove->setEnabled(editMode && !m_removing.contains(moderator.id));
        // The id is copied into the lambda because the record it comes from goes away when load()
        // replaces the list.
        connect(remove, &QToolButton::clicked, this, [this, id = moderator.id] { removeModerator(id); });
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(avatar(card));
        row->addLayout(lines, 1);
        row->addWidget(remove);
        card->body()->addLayout(row);
        cards.append(card);
    }
    m_column->setCards(cards);
}

// Brings the views and buttons in line with the state members. It neither reads data nor rebuilds
// cards, so callers that changed what a card shows call rebuildCards() first.
void ModeratorsTab::redraw()
{
    if (m_loading)
        m_content->showLoading(m_texts->text(texts::loading));
    else
        m_content->showContent();
    if (m_moderators.isEmpty())
        m_moderatorList->showEmpty(m_texts->text(texts::noModerators));
    else
        m_moderatorList->showContent();
    const bool editMode = m_scope.editMode.isEditMode();
    m_candidates->setEnabled(editMode);
    m_setButton->setBusy(m_promoting);
    m_setButton->setEnabled(editMode && m_selected.has_value() && !m_promoting);
}

void ModeratorsTab::promoteSelected()
{
    // This method is public, so it repeats the conditions of the button. The check for a selection
    // also protects the dereference below.
    if (!m_selected || m_promoting || !m_scope.editMode.isEditMode())
        return;
    core::async::startDetached(setModerator(*m_selected, true), context);
}

void ModeratorsTab::removeModerator(const QString &teacherId)
{
    if (m_removing.contains(teacherId) || !m_scope.editMode.isEditMode())
        return;
    core::async::startDetached(setModerator(teacherId, false), context);
}

// Writes the flag for one teacher, for promotion and removal alike. The id is taken by value
// because the coroutine outlives the call, and the caller's string may belong to m_selected or to
// a card that rebuildCards() replaces.
QCoro::Task<> ModeratorsTab::setModerator(QString teacherId, bool moderator)
{
    // No load generation is passed, so a reload() during the write does not cut off the handling
    // of its result.
    const core::async::Guard guard(this);
    const core::LocaleProvider &locale = m_texts->locale();
    // Marked before the write starts, so that a second click is turned away by promoteSelected()
    // or removeModerator() while the first is pending.
    if (moderator)
        m_promoting = true;
    else
        m_removing.insert(teacherId);
    rebuildCards();
    redraw();
    std::optional<QString> failure;
    try {
        auto write = m_scope.app.store->update(
            cloud::CollectionPath::parse(model::collection::users).document(teacherId),
            {{model::field::isModerator, cloud::Value(moderator)}});
        co_await std::move(write);
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    if (failure)
        core::log::line((moderator ? QStringLiteral("Error setting moderator: ")
                                   : QStringLiteral("Error removing moderator: ")) +
                        *failure);
    if (!guard)
        co_return;
    // Released before the callback runs, because that may start load(), whose first redraw()
    // already reads m_promoting.
    if (moderator)
        m_promoting = false;
    else
        m_removing.remove(teacherId);
    if (failure) {
        ui::showMessage(this, m_texts->text(texts::errorWith).arg(m_texts->isolate(*failure)),
                        ui::MessageKind::Failure);
    } else {
        ui::showMessage(this, m_texts->text(moderator ? texts::promoted : texts::moderatorRemoved),
                        moderator ? ui::MessageKind::Success : ui::MessageKind::Removal);
        // Only a successful promotion drops the selection; after a failure the teacher stays
        // chosen for another try.
        if (moderator)
            m_selected.reset();
        // The page's callback reads this tab again (with the other tabs); reloading here as well
        // would read both lists twice.
        m_onTeachersChanged();
    }
    // Needed after a failure too: the remove button was built disabled and comes back only with a
    // new card.
    rebuildCards();
    redraw();
}

} // namespace orvella::features::admin::teachers
