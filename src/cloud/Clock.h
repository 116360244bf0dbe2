#pragma once

#include "Timestamp.h"

#include <QDateTime>
#include <atomic>
#include <memory>

namespace orvella::cloud {

// Where "now" comes from, so that tests can set it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Timestamp now() const = 0;
    QDateTime nowDateTime() const { return now().toDateTime(); }

    static std::shared_ptr<Clock> system();
};

// A clock that stands still until it is set or advanced.
class ManualClock : public Clock {
public:
    explicit ManualClock(Timestamp start = Timestamp{1'767'225'600, 0}) // 2026-01-01T00:00:00Z
        : m_msecs(start.toMSecsSinceEpoch())
    {
    }
    Timestamp now() const override { return Timestamp::fromMSecsSinceEpoch(m_msecs.load()); }
    void set(const QDateTime &dateTime) { m_msecs = dateTime.toMSecsSinceEpoch(); }
    void advanceMSecs(std::int64_t msecs) { m_msecs += msecs; }

private:
    std::atomic<std::int64_t> m_msecs;
};

} // namespace orvella::cloud
