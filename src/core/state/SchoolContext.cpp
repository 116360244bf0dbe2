/*
 * Holds the school prefix of the signed-in account and drops it when the account changes.
 * loadSchoolId() reads the profile once and stores the prefix if it has the accepted form. reset()
 * clears the state and advances the generation, which makes a read still under way discard its
 * result.
 */
#include "SchoolContext.h"

#include "core/async/Detached.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"

#include <QRegularExpression>

namespace orvella::core {

SchoolContext::SchoolContext(cloud::DocumentStore &store, cloud::AuthBackend &auth, QObject *parent)
    : QObject(parent), m_store(store), m_auth(auth)
{
    connect(&m_auth, &cloud::AuthBackend::authStateChanged, this, &SchoolContext::followAuthState);
}

void SchoolContext::followAuthState()
{
    const std::optional<cloud::AuthUser> user = m_auth.currentUser();
    const std::optional<QString> uid = user ? std::optional<QString>(user->uid) : std::nullopt;
    // The same account again (a refreshed sign-in) keeps its school.
    if (uid != m_uid)
        reset();
}

QCoro::Task<> SchoolContext::loadSchoolId()
{
    if (m_initialized || m_loading)
        co_return;
    const std::optional<cloud::AuthUser> user = m_auth.currentUser();
    if (!user) {
        // The account stays unset here, so a later sign-in differs from it and resets this flag,
        // which lets the school be loaded then.
        m_initialized = true;
        co_return;
    }
    // Both are set before the wait: the flag turns a second caller away, and the account lets a
    // refreshed sign-in during the read pass without a reset.
    m_loading = true;
    m_uid = user->uid;
    // A reset while the read is under way belongs to a sign-out: its result is stale then.
    const async::Guard guard(this, m_generation);
    std::optional<QString> schoolId;
    try {
        const cloud::DocumentPath path =
            cloud::CollectionPath::fromSegments({model::collection::users}).document(user->uid);
        auto read = m_store.getDocument(path);
        const cloud::DocumentSnapshot profile = co_await std::move(read);
        const std::optional<cloud::Value> prefix =
            profile.exists() ? profile.field(model::field::schoolPrefix) : std::nullopt;
        if (prefix && isAcceptedSchoolPrefix(*prefix))
            schoolId = prefix->toString();
    } catch (...) {
        log::line(QStringLiteral("SchoolContext: Error loading school id: ") +
                  async::describe(std::current_exception()));
    }
    // After a reset the flags may already describe a newer load, so a stale one leaves them alone.
    if (!guard)
        co_return;
    m_schoolId = schoolId;
    m_loading = false;
    // Also set after a failure or a rejected prefix, so the profile is not read again until a
    // reset.
    m_initialized = true;
}

void SchoolContext::reset()
{
    m_generation.advance();
    m_schoolId.reset();
    m_uid.reset();
    m_loading = false;
    m_initialized = false;
}

bool SchoolContext::isAcceptedSchoolPrefix(const cloud::Value &value)
{
    // Anchored for the whole text: a plain "$" would also accept a trailing newline.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9]{3}")));
    // A value that is not a string gives a null pointer and is rejected. "AB1" passes; "ab1" and
    // "AB12" do not.
    const QString *text = value.stringPtr();
    return text && pattern.match(*text).hasMatch();
}

} // namespace orvella::core
