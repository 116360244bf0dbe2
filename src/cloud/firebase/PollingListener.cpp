/*
 * Keeps a result current by repeating a read. The timer fires poll, which starts readOnce; that
 * awaits the read, delivers, and only then arms the timer again. The State is shared with the
 * running coroutine, so a removal or destruction during a read is noticed when it resumes.
 */
#include "PollingListener.h"

#include <QPointer>

namespace orvella::cloud::firebase {

ListenerRegistration PollingListener::start(QObject *owner, std::chrono::milliseconds interval, Read read,
                                            std::function<void(const CloudError &)> onError)
{
    QPointer<PollingListener> listener =
        new PollingListener(owner, interval, std::move(read), std::move(onError));
    // Holds a QPointer because the owner may delete the listener first; removing it then does
    // nothing.
    return ListenerRegistration([listener] {
        if (!listener)
            return;
        listener->m_state->active = false;
        listener->m_timer.stop();
        listener->deleteLater(); // a read under way ends on its own and delivers nothing
    });
}

PollingListener::PollingListener(QObject *owner, std::chrono::milliseconds interval, Read read,
                                 std::function<void(const CloudError &)> onError)
    : QObject(owner), m_interval(interval), m_read(std::move(read)), m_onError(std::move(onError))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PollingListener::poll);
    // Even the first read waits for the event loop, so the caller has its registration before
    // anything is delivered.
    m_timer.start(0);
}

PollingListener::~PollingListener()
{
    m_state->active = false;
}

void PollingListener::poll()
{
    // Dropped on purpose: QCoro keeps the coroutine alive until it ends, and it catches everything.
    auto reading = readOnce(this, m_read, m_state, m_onError);
    Q_UNUSED(reading);
}

// Takes its arguments by value: they live in the coroutine's frame and stay valid if the listener
// goes during the await.
QCoro::Task<> PollingListener::readOnce(QPointer<PollingListener> self, Read read,
                                        std::shared_ptr<State> state,
                                        std::function<void(const CloudError &)> onError)
{
    std::optional<CloudError> failure;
    Delivery delivery;
    try {
        auto reading = read();
        delivery = co_await std::move(reading);
    } catch (const CloudError &error) {
        failure = error;
    } catch (const std::exception &error) {
        failure = CloudError::internal(QString::fromUtf8(error.what()));
    }
    if (!state->active || !self)
        co_return;
    // A transient failure leaves delivery empty, so the code below just arms the timer, without
    // telling onError.
    const bool transient = failure && (failure->code() == ErrorCode::Unavailable ||
                                       failure->code() == ErrorCode::DeadlineExceeded);
    if (failure && !transient) {
        // Cleared before onError runs, so the listener already counts as ended inside the handler.
        state->active = false;
        self->deleteLater();
        if (onError)
            onError(*failure);
        co_return;
    }
    if (delivery)
        delivery();
    // The handler may have removed the listener.
    if (state->active && self)
        self->m_timer.start(self->m_interval);
}

} // namespace orvella::cloud::firebase
