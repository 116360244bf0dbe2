#include "SchoolContext.h"

#include "core/async/Detached.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"

#include <QRegularExpression>

namespace orvella::core {

SchoolContext::SchoolContext(cloud::DocumentStore &store, cloud::AuthBackend &auth)
    : m_store(store), m_auth(auth)
{
}

QCoro::Task<> SchoolContext::loadSchoolId()
{
    if (m_initialized || m_loading)
        co_return;
    const std::optional<cloud::AuthUser> user = m_auth.currentUser();
    if (!user) {
        m_initialized = true;
        co_return;
    }
    m_loading = true;
    const quint64 generation = m_generation;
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
    // A reset while the read was under way belongs to a sign-out: this result is stale.
    if (generation != m_generation)
        co_return;
    m_schoolId = schoolId;
    m_loading = false;
    m_initialized = true;
}

void SchoolContext::reset()
{
    ++m_generation;
    m_schoolId.reset();
    m_loading = false;
    m_initialized = false;
}

bool SchoolContext::isAcceptedSchoolPrefix(const cloud::Value &value)
{
    // Anchored for the whole text: a plain "$" would also accept a trailing newline.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9]{3}")));
    const QString *text = value.stringPtr();
    return text && pattern.match(*text).hasMatch();
}

} // namespace orvella::core
