#pragma once

#include "ChatLock.h"
#include "cloud/AuthBackend.h"
#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "cloud/ListenerRegistration.h"
#include "cloud/Value.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

namespace orvella::core {

class LocaleProvider;

// Who is signed in: the account, its `users` profile and whether the school's scheduled chat lock
// holds right now. Follows the sign-in state by itself; listeners redraw on changed().
class UserProvider : public QObject {
    Q_OBJECT
public:
    // `store`, `auth` and `locale` must outlive the provider.
    UserProvider(cloud::DocumentStore &store, cloud::AuthBackend &auth, std::shared_ptr<cloud::Clock> clock,
                 LocaleProvider &locale, QObject *parent = nullptr);
    ~UserProvider() override;

    std::optional<cloud::AuthUser> currentUser() const { return m_currentUser; }
    std::optional<QString> role() const { return m_role; }
    std::optional<QString> fullName() const { return m_fullName; }
    std::optional<QString> email() const { return m_email; } // the account's, not the profile's
    std::optional<QString> profilePictureUrl() const { return m_profilePictureUrl; }
    std::optional<QString> profilePictureThumbUrl() const { return m_profilePictureThumbUrl; }
    std::optional<QString> schoolId() const { return m_schoolId; }
    std::optional<qint64> profileImageUpdatedAt() const { return m_profileImageUpdatedAt; }
    bool isModerator() const { return m_isModerator; }
    std::optional<cloud::ValueMap> chatSettings() const { return m_chatSettings; }
    bool isChatLocked() const { return m_chatLock.locked; }
    QString chatLockMessage() const { return m_chatLock.message; }

    // Reads the signed-in user's profile again. Never throws: a failure is logged and keeps the
    // fields read so far. A read overtaken by clear() or a newer load changes nothing.
    QCoro::Task<> loadProfile();
    // Forgets the profile and the chat settings and stops following them.
    void clear();
    // Re-evaluates the chat lock from the last settings (the 60-second timer and language changes
    // call it); notifies only when the lock or its message changed.
    void evaluateChatLock();

Q_SIGNALS:
    void changed();

private:
    void followAuthState();
    void subscribeToSettings(const QString &schoolId);
    void onSettings(const cloud::DocumentSnapshot &snapshot);

    cloud::DocumentStore &m_store;
    cloud::AuthBackend &m_auth;
    std::shared_ptr<cloud::Clock> m_clock;
    LocaleProvider &m_locale;
    QTimer m_timer;

    std::optional<cloud::AuthUser> m_currentUser;
    std::optional<QString> m_role;
    std::optional<QString> m_fullName;
    std::optional<QString> m_email;
    std::optional<QString> m_profilePictureUrl;
    std::optional<QString> m_profilePictureThumbUrl;
    std::optional<QString> m_schoolId;
    std::optional<qint64> m_profileImageUpdatedAt;
    bool m_isModerator = false;
    std::optional<cloud::ValueMap> m_chatSettings;
    ChatLockState m_chatLock;
    cloud::ListenerRegistration m_settingsListener;
    quint64 m_generation = 0; // bumped by every load and clear: only the newest load may write
};

} // namespace orvella::core
