#pragma once

#include "cloud/Snapshot.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

class QStackedLayout;

namespace orvella::features {
struct AppContext;
}

namespace orvella::features::auth {

// Builds the page for one role; the gate parents and owns it.
struct RolePages {
    std::function<QWidget *(QWidget *parent)> superAdmin;
    std::function<QWidget *(QWidget *parent)> admin;
};

// Follows the sign-in state and shows what it calls for: a progress indicator while the profile
// is read, the LoginPage when nobody is signed in, the role's page for `superadmin` and `admin`.
// Any other account (or one without a profile) is signed out again, without a message.
class AuthGate : public QWidget {
    Q_OBJECT
public:
    // `context` must outlive the gate.
    AuthGate(AppContext &context, RolePages pages, QWidget *parent = nullptr);

    // The page shown now (progress indicator, LoginPage or role page).
    QWidget *currentPage() const { return m_current; }

    // Reads `users/{uid}`; while it does not exist, up to `maximumRetries` more reads, each
    // `retryDelay` after the one before. Returns the last read. Throws what a read throws.
    QCoro::Task<cloud::DocumentSnapshot> fetchProfileWithRetry(QString uid);

    static constexpr int maximumRetries = 5;
    // Tests may shorten it; the application keeps the default.
    std::chrono::milliseconds retryDelay{500};

private:
    void route();
    QCoro::Task<> routeSignedIn(QString uid, quint64 generation);
    void scheduleSignOut();
    void showProgress();
    void showLogin();
    void showPage(QWidget *page);

    AppContext &m_context;
    RolePages m_pages;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_current;
    // Counts state events: a profile read that finishes after a newer event routes nothing.
    quint64 m_generation = 0;
};

} // namespace orvella::features::auth
