/*
 * Keeps one token under a fixed key and turns exceptions from the credential store into log lines,
 * so that callers awaiting these tasks do not have to catch them.
 */
#include "SecureRefreshTokenStore.h"

#include "core/async/Detached.h"
#include "core/log/Log.h"

namespace orvella::app {

QCoro::Task<> SecureRefreshTokenStore::save(QString refreshToken)
{
    // Stays false both when the write throws and when the store answers false. A throw therefore
    // logs two lines, a plain refusal only the last one.
    bool kept = false;
    try {
        auto writing = m_store.write(key(), std::move(refreshToken));
        kept = co_await std::move(writing);
    } catch (...) {
        core::log::line(QStringLiteral("Firebase: the secure credential store failed: %1")
                            .arg(core::async::describe(std::current_exception())));
    }
    if (!kept)
        core::log::line(QStringLiteral("Firebase: the session is not kept for the next start."));
}

QCoro::Task<std::optional<QString>> SecureRefreshTokenStore::load()
{
    try {
        auto reading = m_store.read(key());
        co_return co_await std::move(reading);
    } catch (...) {
        core::log::line(QStringLiteral("Firebase: the secure credential store failed: %1")
                            .arg(core::async::describe(std::current_exception())));
    }
    // Reached only after a failed read has been logged; the caller gets no token instead of an
    // exception.
    co_return std::nullopt;
}

QCoro::Task<> SecureRefreshTokenStore::clear()
{
    try {
        auto removing = m_store.remove(key());
        co_await std::move(removing);
    } catch (...) {
        core::log::line(QStringLiteral("Firebase: the secure credential store failed: %1")
                            .arg(core::async::describe(std::current_exception())));
    }
}

} // namespace orvella::app
