#pragma once

#include "cloud/CloudError.h"
#include "cloud/ListenerRegistration.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace orvella::cloud::firebase {

// Live results by asking again: the interim way the REST store keeps a listener current, since
// REST has no streaming Listen. The first read starts at once; each next one `interval` after the
// previous answer (reads never overlap). The read delivers only what changed; a transient failure
// (`unavailable`, `deadline-exceeded`) waits for the next round, any other ends the listener
// through onError, as a listener's error does in Firestore.
class PollingListener final : public QObject {
public:
    // Reads once; returns what to deliver, or nothing when the result did not change. Delivery is
    // left to the listener so that nothing reaches a removed one.
    using Delivery = std::function<void()>;
    using Read = std::function<QCoro::Task<Delivery>()>;

    // The listener lives under `owner` (the store), which deletes it when it goes.
    static ListenerRegistration start(QObject *owner, std::chrono::milliseconds interval, Read read,
                                      std::function<void(const CloudError &)> onError);

    // Cleared when the listener is removed or its store goes: nothing is delivered after that.
    struct State {
        bool active = true;
    };
    std::shared_ptr<State> state() const { return m_state; }

    ~PollingListener() override;

private:
    PollingListener(QObject *owner, std::chrono::milliseconds interval, Read read,
                    std::function<void(const CloudError &)> onError);
    void poll();
    static QCoro::Task<> readOnce(QPointer<PollingListener> self, Read read, std::shared_ptr<State> state,
                                  std::function<void(const CloudError &)> onError);

    std::chrono::milliseconds m_interval;
    Read m_read;
    std::function<void(const CloudError &)> m_onError;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    QTimer m_timer;
};

} // namespace orvella::cloud::firebase
