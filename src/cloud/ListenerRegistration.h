/*
 * Owns a single stop callback and runs it at most once: on reset, on destruction or when another
 * registration is moved in.
 */
#pragma once

#include <functional>
#include <utility>

namespace orvella::cloud {

// Keeps a live listener alive; dropping (or resetting) it stops the listener.
class ListenerRegistration {
public:
    ListenerRegistration() = default;
    explicit ListenerRegistration(std::function<void()> remove) : m_remove(std::move(remove)) {}
    ListenerRegistration(const ListenerRegistration &) = delete;
    ListenerRegistration &operator=(const ListenerRegistration &) = delete;
    // A moved-from std::function is left in an unspecified state, so the source is emptied
    // explicitly and cannot stop the listener a second time.
    ListenerRegistration(ListenerRegistration &&other) noexcept : m_remove(std::exchange(other.m_remove, {}))
    {
    }
    ListenerRegistration &operator=(ListenerRegistration &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_remove = std::exchange(other.m_remove, {});
        }
        return *this;
    }
    ~ListenerRegistration() { reset(); }

    void reset()
    {
        // The member is emptied before the call, so a callback that reaches reset() again finds
        // nothing to run.
        if (auto remove = std::exchange(m_remove, {}))
            remove();
    }
    bool isActive() const { return static_cast<bool>(m_remove); }

private:
    std::function<void()> m_remove;
};

} // namespace orvella::cloud
