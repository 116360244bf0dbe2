/*
 * Shows the settings page as a stack of three views: the scrolling sections, a dimmed busy view
 * and an "unavailable" text. The first show event starts a coroutine that opens the session,
 * starts the administrator list and reads the school's settings document into the other two
 * sections. The session is the shared state: the sections get a reference to it, and its change
 * signal redraws them and lets redraw() choose the view again. After a wait, the coroutines check
 * a guard before touching members, because the page may have been destroyed meanwhile.
 */
#include "AdminSettingsPage.h"

#include "AboutSchoolSection.h"
#include "AdminAccountsSection.h"
#include "ChatControlsSection.h"
#include "SchoolSettings.h"
#include "SectionHeading.h"
#include "SettingsSession.h"
#include "SettingsTexts.h"
#include "StatusLine.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolContext.h"
#include "features/admin/EditModeProvider.h"
#include "ui/MessageBar.h"
#include "ui/ProgressRing.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace orvella::features::admin::settings {

namespace {

// The empty, dimmed area shown instead of the page while it loads or saves.
class DimmedView : public QWidget {
public:
    // The layout keeps the ring at its fixed 40 by 40 pixels in the middle, whatever size the
    // stack gives this view.
    explicit DimmedView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("settingsBusyView"));
        auto *ring = new ui::ProgressRing(this);
        ring->setFixedSize(40, 40);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(ring, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Black with alpha 51 of 255 darkens the area by 20 percent.
        painter.fillRect(rect(), QColor(0, 0, 0, 51));
    }
};

} // namespace

// The session has to exist before build(), which passes it to the sections by reference. The
// signals are connected after build(), since redrawAll uses the section pointers set there.
AdminSettingsPage::AdminSettingsPage(AdminScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_texts(new ui::TextBinder(*scope.app.localeProvider, this)),
      m_session(new SettingsSession(this))
{
    setObjectName(QStringLiteral("adminSettingsPage"));
    build();
    const auto redrawAll = [this] {
        m_about->redraw();
        m_chat->redraw();
        m_admins->redraw();
        redraw();
    };
    connect(m_session, &SettingsSession::changed, this, redrawAll);
    connect(&scope.editMode, &EditModeProvider::changed, this, redrawAll);
    // Only the page redraws here; the chat section registers its own handler with its own binder.
    m_texts->onChange([this] { redraw(); });
}

AdminSettingsPage::~AdminSettingsPage() = default;

void AdminSettingsPage::build()
{
    m_stack = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent, because setWidget() below hands it to the scroll area, which then
    // owns it along with the sections inside.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    m_about = new AboutSchoolSection(m_scope, *m_session, content);
    m_chat = new ChatControlsSection(m_scope, *m_session, content);
    m_admins = new AdminAccountsSection(m_scope, *m_session, content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    layout->addWidget(m_about);
    layout->addWidget(makeDivider(4, content));
    layout->addWidget(m_chat);
    layout->addWidget(makeDivider(4, content));
    layout->addWidget(m_admins);
    layout->addStretch(1);
    // Called once the layout is filled: QScrollArea needs the widget's layout in place before it
    // takes the widget.
    m_scroll->setWidget(content);

    m_busyView = new DimmedView(m_stack);
    m_unavailable = new QLabel(m_stack);
    m_unavailable->setObjectName(QStringLiteral("settingsUnavailable"));
    m_unavailable->setAlignment(Qt::AlignCenter);
    m_unavailable->setWordWrap(true);
    m_unavailable->setContentsMargins(24, 24, 24, 24);
    ui::Theme::setTextRole(m_unavailable, "error");
    QFont font = m_unavailable->font();
    font.setPixelSize(16);
    m_unavailable->setFont(font);
    m_texts->bind(m_unavailable, texts::unavailable);
    m_stack->addWidget(m_scroll);
    m_stack->addWidget(m_busyView);
    m_stack->addWidget(m_unavailable);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);
    // Needs all three views in the stack, as it may select one of them.
    redraw();
}

bool AdminSettingsPage::isLoading() const
{
    return m_session->isLoading();
}

// An upload also leaves the page visible, although the session counts as loading. Until m_started
// is set, an invalid session does not bring up the "unavailable" text, so it cannot flash up
// before the start has finished.
void AdminSettingsPage::redraw()
{
    if (m_session->isLoading() && !m_session->isUploading())
        m_stack->setCurrentWidget(m_busyView);
    else if (m_started && !m_session->isValid())
        m_stack->setCurrentWidget(m_unavailable);
    else
        m_stack->setCurrentWidget(m_scroll);
}

void AdminSettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_firstStartPending)
        return;
    // Cleared before the start, so hiding and showing the page again never starts it a second
    // time.
    m_firstStartPending = false;
    core::async::startDetached(start(), QStringLiteral("AdminSettingsPage"));
}

// Runs once, from the first show event. Both ways to the end set m_started before finishStart(),
// so a redraw caused by that call already sees the page as started.
QCoro::Task<> AdminSettingsPage::start()
{
    const core::async::Guard guard(this);
    const std::optional<QString> schoolId = m_scope.schoolContext.schoolId();
    m_session->start(schoolId);
    if (!schoolId) {
        core::log::line(QStringLiteral(
            "CRITICAL ERROR in AdminSettingsPage: School ID is null. Settings management will be disabled."));
        ui::showMessageSoon(
            this, [this] { return m_texts->text(texts::schoolIdMissing); }, ui::MessageKind::Failure,
            std::chrono::seconds(10));
        m_started = true;
        m_session->finishStart(false, false);
        co_return;
    }
    core::log::line(QStringLiteral("AdminSettingsPage: Initialized with School ID: ") + *schoolId);
    // Started before the settings are awaited, so the administrator list does not depend on how
    // that read ends.
    m_admins->start();
    auto loading = load(*schoolId);
    const bool read = co_await std::move(loading);
    if (!guard)
        co_return;
    m_started = true;
    // The second argument is true when the read failed, which load() reports as false.
    m_session->finishStart(true, !read);
}

// The id is taken by value, so the coroutine holds its own copy across the wait.
QCoro::Task<bool> AdminSettingsPage::load(QString schoolId)
{
    const core::async::Guard guard(this);
    // Fetched before the wait, so the catch block can use it without going through m_texts, which
    // is destroyed with the page.
    const core::LocaleProvider &locale = m_texts->locale();
    m_about->status()->clear();
    // Declared outside the try block so that values filled in before an exception survive it. A
    // missing or empty document leaves it as constructed, and the sections then receive those
    // initial values.
    SchoolSettings settings;
    std::optional<QString> failure;
    try {
        auto reading = m_scope.app.store->getDocument(
            cloud::CollectionPath::parse(model::collection::schoolSettings).document(schoolId));
        const cloud::DocumentSnapshot document = co_await std::move(reading);
        if (!guard)
            co_return false;
        if (document.exists() && !document.data().isEmpty())
            SchoolSettings::read(document.data(), settings);
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    // Repeated because a failed read jumps to the catch block, past the check after the wait.
    if (!guard)
        co_return false;
    // What was read before a failure stays on screen; the session keeps it from being saved.
    m_about->setLoaded(settings);
    m_chat->setLoaded(settings);
    if (failure) {
        core::log::line(QStringLiteral("Error loading About School data: ") + *failure);
        m_about->status()->set(StatusLine::Kind::Failure, texts::errorLoading, *failure);
        // The chat controls stay off for the same reason; say so beside them too.
        m_chat->status()->set(StatusLine::Kind::Failure, texts::errorLoading, *failure);
        co_return false;
    }
    co_return true;
}

} // namespace orvella::features::admin::settings
