/*
 * Decides which page the window shows by following the sign-in state. Each state change runs
 * route(), which shows the login page when there is no user, or else a progress page while the
 * profile is read in a detached coroutine. The role in that profile then selects the page to
 * build; a missing profile or any other role leads to a scheduled sign-out and the login page. A
 * generation number ties each read to the event that began it, so a late answer cannot replace a
 * newer page.
 */
#include "AuthGate.h"

#include "LoginPage.h"
#include "cloud/AuthBackend.h"
#include "cloud/DocumentStore.h"
#include "core/async/Attempt.h"
#include "core/async/Detached.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/state/UserProvider.h"
#include "features/AppContext.h"
#include "features/auth/AuthService.h"

#include <QCoro/QCoroTimer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace orvella::features::auth {

using core::log::line;

namespace {

// The timer lives in the coroutine's frame, so it stays alive for the whole wait.
QCoro::Task<> wait(std::chrono::milliseconds delay)
{
    // A precise timer: the retries' spacing is part of the behaviour.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

// For the log only: a missing and a null role both read "null", while a value of another type is
// shown in its debug form.
QString roleText(const std::optional<cloud::Value> &role)
{
    if (!role || role->isNull())
        return QStringLiteral("null");
    return role->isString() ? role->toString() : role->debugString();
}

} // namespace

AuthGate::AuthGate(AppContext &context, RolePages pages, QWidget *parent)
    : QWidget(parent), m_context(context), m_pages(std::move(pages)), m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("authGate"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Connected before the first route(), which handles the state that already holds and for which
    // no change may be signalled.
    connect(m_context.auth, &cloud::AuthBackend::authStateChanged, this, &AuthGate::route);
    route();
}

void AuthGate::route()
{
    // Raised even when nobody is signed in: if read 1 is pending and a sign-out makes this 2, the
    // answer to read 1 is dropped.
    const quint64 generation = ++m_generation;
    const std::optional<cloud::AuthUser> user = m_context.auth->currentUser();
    if (!user) {
        showLogin();
        return;
    }
    showProgress();
    core::async::startDetached(routeSignedIn(user->uid, generation), QStringLiteral("AuthGate"));
}

QCoro::Task<> AuthGate::routeSignedIn(QString uid, quint64 generation)
{
    QPointer<AuthGate> self(this);
    auto fetching = core::async::attempt(fetchProfileWithRetry(uid));
    const auto fetched = co_await std::move(fetching);
    // The gate may have been destroyed during the wait, so self is tested before the member
    // m_generation is touched.
    if (!self || generation != m_generation)
        co_return;
    // A failed read is treated like a missing profile.
    std::optional<cloud::DocumentSnapshot> profile;
    if (fetched)
        profile = *fetched;

    if (!profile || !profile->exists()) {
        line(QStringLiteral("Error fetching user document or document not found for UID: %1. Signing out.")
                 .arg(uid));
        scheduleSignOut();
        showLogin();
        co_return;
    }
    const std::optional<cloud::Value> role = profile->field(model::field::role);
    const QString roleName = role && role->isString() ? role->toString() : QString();
    // The last branch yields a temporary, so the whole expression is a copy that the const
    // reference keeps alive. An empty function means no page, whether the role is unknown or its
    // builder was not supplied.
    const auto &build = roleName == model::role::superadmin ? m_pages.superAdmin
                        : roleName == model::role::admin    ? m_pages.admin
                                                            : std::function<QWidget *(QWidget *)>();
    if (build) {
        showPage(build(this));
        co_return;
    }
    line(QStringLiteral("Unauthorized access attempt. Role: '%1' on Windows: true. Signing out.")
             .arg(roleText(role)));
    scheduleSignOut();
    showLogin();
}

QCoro::Task<cloud::DocumentSnapshot> AuthGate::fetchProfileWithRetry(QString uid)
{
    QPointer<AuthGate> self(this);
    // Store, delay and path are taken before the first wait, because members cannot be used once
    // the gate is gone.
    cloud::DocumentStore *const store = m_context.store;
    const std::chrono::milliseconds delay = retryDelay;
    const cloud::DocumentPath path =
        cloud::CollectionPath::fromSegments(QStringList{model::collection::users}).document(uid);
    auto firstRead = store->getDocument(path);
    cloud::DocumentSnapshot snapshot = co_await std::move(firstRead);
    // With the defaults this makes at most 6 reads, with 5 pauses of 500 ms, 2.5 seconds in all
    // besides the reads themselves.
    for (int attempt = 1; !snapshot.exists() && attempt <= maximumRetries; ++attempt) {
        auto pause = wait(delay);
        co_await std::move(pause);
        if (!self)
            co_return snapshot; // nobody is left to route: stop reading
        auto read = store->getDocument(path);
        snapshot = co_await std::move(read);
        line(QStringLiteral("Retrying user document fetch... Attempt: %1").arg(attempt));
    }
    co_return snapshot;
}

// The callers show the login page right after this, so when the sign-out's state change arrives,
// showLogin() finds that page and keeps it.
void AuthGate::scheduleSignOut()
{
    // After the current turn of the event loop, and only while the gate is still there.
    QTimer::singleShot(0, this, [this] {
        if (m_context.userProvider)
            m_context.userProvider->clear();
        if (m_context.authService)
            core::async::startDetached(m_context.authService->signOut(), QStringLiteral("AuthGate sign-out"));
    });
}

void AuthGate::showProgress()
{
    // The name set below is what recognises the page here; both strings must stay equal.
    if (m_current && m_current->objectName() == QStringLiteral("gateProgress"))
        return;
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("gateProgress"));
    auto *layout = new QVBoxLayout(page);
    auto *progress = new QProgressBar(page);
    progress->setRange(0, 0); // busy: nothing to count
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    layout->addStretch();
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addStretch();
    showPage(page);
}

void AuthGate::showLogin()
{
    // A login page already shown stays, with what was typed into it.
    if (qobject_cast<LoginPage *>(m_current))
        return;
    showPage(new LoginPage(m_context, this));
}

void AuthGate::showPage(QWidget *page)
{
    QWidget *const previous = m_current;
    m_current = page;
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    if (previous) {
        // Removing a widget from a layout neither hides nor deletes it, so both follow. The new
        // page is already current by then, which leaves no empty moment.
        m_stack->removeWidget(previous);
        previous->hide();
        // Later, not now: the old page may be the one whose call led here.
        previous->deleteLater();
    }
}

} // namespace orvella::features::auth
