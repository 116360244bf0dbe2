/*
 * Supplies the real time through one shared clock object, created on the first request and
 * returned again on each later one.
 */
#include "Clock.h"

namespace orvella::cloud {

namespace {
class SystemClock final : public Clock {
public:
    Timestamp now() const override
    {
        return Timestamp::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch());
    }
};
} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace orvella::cloud
