#pragma once

#include <QPointer>
#include <QtGlobal>

namespace orvella::core::async {

// Counts the steps of one kind that an owner has started (reads of a list, loads of a profile).
// Starting a new step, or a reset, makes every older step stale.
class Generation {
public:
    quint64 current() const { return m_value; }
    quint64 advance() { return ++m_value; }

private:
    quint64 m_value = 0;
};

// The one check every coroutine makes after each co_await before it touches its owner: the owner
// still exists and, when a generation is given, nothing newer has superseded this step (another
// class chosen, a reset, a sign-out). Take it before the first wait; Attempt.h shows the shape of
// every wait that follows it.
//
// A stale step drops its answer silently; whoever superseded it owns what is shown.
template <typename Owner> class Guard {
public:
    explicit Guard(Owner *owner) : m_owner(owner) {}
    Guard(Owner *owner, const Generation &generation)
        : m_owner(owner), m_generation(&generation), m_taken(generation.current())
    {
    }

    // The generation is read only while the owner lives: it is one of the owner's members.
    bool isCurrent() const { return m_owner && (!m_generation || m_generation->current() == m_taken); }
    explicit operator bool() const { return isCurrent(); }
    bool ownerAlive() const { return !m_owner.isNull(); }
    Owner *owner() const { return m_owner.data(); }

private:
    QPointer<Owner> m_owner;
    const Generation *m_generation = nullptr;
    quint64 m_taken = 0;
};

template <typename Owner> Guard(Owner *) -> Guard<Owner>;
template <typename Owner> Guard(Owner *, const Generation &) -> Guard<Owner>;

} // namespace orvella::core::async
