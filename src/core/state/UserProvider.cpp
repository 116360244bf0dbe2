/*
 * Keeps the signed-in account, its profile fields and the chat lock in step with the auth backend.
 * An auth change leads through followAuthState() to loadProfile() or clear(); a profile with a
 * school id then opens a listener on that school's settings, whose snapshots feed
 * evaluateChatLock(). The timer and language changes repeat the evaluation, as the lock depends on
 * the time and its message on the language. loadProfile() and clear() share a generation number,
 * which keeps an overtaken read from writing.
 */
#include "UserProvider.h"

#include "core/async/Detached.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"

#include <QPointer>
#include <stdexcept>

namespace orvella::core {

namespace {

namespace m = model;

// One minute: a lock that begins or ends by the clock alone is noticed at the next tick, so it can
// show up to about a minute late.
constexpr int chatLockIntervalMs = 60'000;

// For the name "x" and the expected "a text" the message reads "field x is not a text: " followed
// by the value's debug form. loadProfile() catches and logs it.
[[noreturn]] void throwWrongType(const QString &name, const char *expected, const cloud::Value &value)
{
    throw std::invalid_argument(QString(QStringLiteral("field ") + name + QStringLiteral(" is not ") +
                                        QLatin1StringView(expected) + QStringLiteral(": ") +
                                        value.debugString())
                                    .toStdString());
}

// A text field that may be absent or null; any other type is a malformed profile.
std::optional<QString> optionalString(const cloud::ValueMap &data, const QString &name)
{
    const auto found = data.constFind(name);
    if (found == data.constEnd() || found->isNull())
        return std::nullopt;
    if (!found->isString())
        throwWrongType(name, "a text", *found);
    return found->toString();
}

// Absent and null both give nullopt, so a stored 0 stays distinct from a missing number; another
// type throws.
std::optional<qint64> optionalInteger(const cloud::ValueMap &data, const QString &name)
{
    const auto found = data.constFind(name);
    if (found == data.constEnd() || found->isNull())
        return std::nullopt;
    if (!found->isInteger())
        throwWrongType(name, "an integer", *found);
    return found->toInteger();
}

// Absent and null count as false. A text such as "true" is not converted but throws, which ends
// the field-by-field reading in loadProfile().
bool booleanOrFalse(const cloud::ValueMap &data, const QString &name)
{
    const auto found = data.constFind(name);
    if (found == data.constEnd() || found->isNull())
        return false;
    if (!found->isBoolean())
        throwWrongType(name, "a boolean", *found);
    return found->toBool();
}

} // namespace

UserProvider::UserProvider(cloud::DocumentStore &store, cloud::AuthBackend &auth,
                           std::shared_ptr<cloud::Clock> clock, LocaleProvider &locale, QObject *parent)
    : QObject(parent), m_store(store), m_auth(auth), m_clock(std::move(clock)), m_locale(locale)
{
    connect(&m_auth, &cloud::AuthBackend::authStateChanged, this, &UserProvider::followAuthState);
    // The message names a time in the current language's format.
    connect(&m_locale, &LocaleProvider::localeChanged, this, &UserProvider::evaluateChatLock);
    m_timer.setInterval(chatLockIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &UserProvider::evaluateChatLock);
    m_timer.start();
    // Picks up a user who is signed in already when the provider is built, without waiting for a
    // signal.
    followAuthState();
}

UserProvider::~UserProvider() = default;

void UserProvider::followAuthState()
{
    if (m_auth.currentUser())
        async::startDetached(loadProfile(), QStringLiteral("UserProvider::loadProfile"));
    else
        clear();
}

QCoro::Task<> UserProvider::loadProfile()
{
    const QPointer<UserProvider> self(this);
    // The increment makes a load still under way stale: of two loads numbered 4 and 5 only 5 may
    // write, whichever read ends first.
    const quint64 generation = ++m_generation;
    // Only the newest load may write, and none after clear() or the provider's end.
    const auto current = [&] { return self && generation == m_generation; };

    m_currentUser = m_auth.currentUser();
    if (!m_currentUser)
        co_return;
    const cloud::AuthUser user = *m_currentUser;
    bool written = false;
    try {
        const cloud::DocumentPath path =
            cloud::CollectionPath::fromSegments({m::collection::users}).document(user.uid);
        auto read = m_store.getDocument(path);
        const cloud::DocumentSnapshot profile = co_await std::move(read);
        // current() has to come first, because it tests self before it reads a member of a
        // provider that may be gone.
        if (!current() || !profile.exists())
            co_return;
        const cloud::ValueMap &data = profile.data();
        // Field by field, so that a malformed one keeps those before it.
        written = true;
        m_role = optionalString(data, m::field::role);
        m_fullName = optionalString(data, m::field::fullName);
        m_email = user.email;
        m_profilePictureUrl = optionalString(data, m::field::profilePictureUrl);
        m_profilePictureThumbUrl = optionalString(data, m::field::profilePictureThumbUrl);
        m_schoolId = optionalString(data, m::field::schoolId);
        m_isModerator = booleanOrFalse(data, m::field::isModerator);
        m_profileImageUpdatedAt = optionalInteger(data, m::field::profileImageUpdatedAt);
        if (m_schoolId)
            subscribeToSettings(*m_schoolId);
        Q_EMIT changed();
    } catch (...) {
        log::line(QStringLiteral("Error fetching user data in provider: ") +
                  async::describe(std::current_exception()));
        // The fields read before the malformed one did change.
        if (written && current())
            Q_EMIT changed();
    }
}

void UserProvider::clear()
{
    ++m_generation;
    m_currentUser.reset();
    m_role.reset();
    m_fullName.reset();
    m_email.reset();
    m_profilePictureUrl.reset();
    m_profilePictureThumbUrl.reset();
    m_schoolId.reset();
    m_profileImageUpdatedAt.reset();
    m_isModerator = false;
    m_settingsListener.reset();
    m_chatSettings.reset();
    m_chatLock = {};
    // Sent once, after the last field is reset, so listeners do not see a mix of old and empty
    // values.
    Q_EMIT changed();
}

void UserProvider::evaluateChatLock()
{
    // Without settings there is nothing to evaluate, and the lock is already at its default:
    // clear() and onSettings() reset both together.
    if (!m_chatSettings)
        return;
    const QDateTime nowLocal = m_clock->nowDateTime().toLocalTime();
    const ChatLockState state = core::evaluateChatLock(*m_chatSettings, nowLocal, m_locale.localizations());
    // The message belongs to the compared state, so a language change that alters only the text
    // still notifies, while a tick without effect stays silent.
    if (state == m_chatLock)
        return;
    m_chatLock = state;
    Q_EMIT changed();
}

void UserProvider::subscribeToSettings(const QString &schoolId)
{
    // The old registration goes before the new one is made, so settings of the previous school
    // cannot arrive in between. A reload for the same school subscribes afresh as well.
    m_settingsListener.reset();
    const cloud::DocumentPath path =
        cloud::CollectionPath::fromSegments({m::collection::schoolSettings}).document(schoolId);
    // The snapshot callback holds a bare this; the registration is a member, so it does not
    // outlive the provider. On an error the last settings stay in force and the timer goes on
    // evaluating them.
    m_settingsListener = m_store.listenDocument(
        path, [this](const cloud::DocumentSnapshot &snapshot) { onSettings(snapshot); },
        [schoolId](const cloud::CloudError &error) {
            log::line(QStringLiteral("UserProvider: Chat settings of school ") + schoolId +
                      QStringLiteral(" stopped updating: ") + error.message());
        });
}

// A missing document and an empty one mean the same: no settings and no lock.
void UserProvider::onSettings(const cloud::DocumentSnapshot &snapshot)
{
    if (snapshot.exists() && !snapshot.data().isEmpty()) {
        m_chatSettings = snapshot.data();
        evaluateChatLock();
        return;
    }
    m_chatSettings.reset();
    m_chatLock = {};
    Q_EMIT changed();
}

} // namespace orvella::core
