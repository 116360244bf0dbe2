#pragma once

#include "ForwardingDocumentStore.h"

#include <QCoro/QCoroTimer>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace orvella::test {

// A store whose answers wait for the test: after hold(), every operation still reaches the inner
// store, but its answer (or failure) is handed to the caller only after release(). So a test can
// start an action, leave the page while its answer is on the way, and then let it land. It also
// counts the operations under way (drained when none is) and names every write it was asked for.
class HoldingDocumentStore : public ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Answers still held when the store goes are let through; listener snapshots are dropped.
    ~HoldingDocumentStore() override
    {
        m_state->holding = false;
        m_state->heldDeliveries.clear();
    }

    void hold() { m_state->holding = true; }
    // Lets every held answer go, and those of later operations pass at once.
    void release()
    {
        m_state->holding = false;
        const auto pending = std::exchange(m_state->heldDeliveries, {});
        for (const auto &deliver : pending)
            deliver();
    }
    bool isHolding() const { return m_state->holding; }

    // Operations asked for whose answer the caller has not yet had (held ones included).
    int inFlight() const { return m_state->inFlight; }
    // Held answers already given by the inner store, waiting for release().
    int held() const { return m_state->heldAnswers + int(m_state->heldDeliveries.size()); }

    // The writes asked for, in order: "commit", "transaction".
    const QStringList &writes() const { return m_state->writes; }

    QCoro::Task<cloud::DocumentSnapshot> getDocument(cloud::DocumentPath path) override
    {
        auto reading = inner().getDocument(std::move(path));
        co_return co_await passed(std::move(reading));
    }
    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        auto reading = inner().getQuery(std::move(query));
        co_return co_await passed(std::move(reading));
    }
    QCoro::Task<std::int64_t> count(cloud::Query query) override
    {
        auto counting = inner().count(std::move(query));
        co_return co_await passed(std::move(counting));
    }
    QCoro::Task<> commit(cloud::WriteBatch batch) override
    {
        m_state->writes.append(QStringLiteral("commit"));
        auto writing = inner().commit(std::move(batch));
        co_await passed(std::move(writing));
    }
    QCoro::Task<> runTransaction(cloud::TransactionBody body, int maxAttempts = 5) override
    {
        m_state->writes.append(QStringLiteral("transaction"));
        auto running = ForwardingDocumentStore::runTransaction(std::move(body), maxAttempts);
        co_await passed(std::move(running));
    }

    // Snapshots and errors of listeners wait as well, and are dropped with their registration.
    cloud::ListenerRegistration listenQuery(cloud::Query query, cloud::QuerySnapshotHandler onNext,
                                            cloud::ErrorHandler onError) override
    {
        auto alive = std::make_shared<bool>(true);
        auto registration =
            inner().listenQuery(std::move(query), heldHandler<cloud::QuerySnapshot>(alive, std::move(onNext)),
                                heldHandler<cloud::CloudError>(alive, std::move(onError)));
        return wrapped(alive, std::move(registration));
    }
    cloud::ListenerRegistration listenDocument(cloud::DocumentPath path,
                                               cloud::DocumentSnapshotHandler onNext,
                                               cloud::ErrorHandler onError) override
    {
        auto alive = std::make_shared<bool>(true);
        auto registration = inner().listenDocument(
            std::move(path), heldHandler<cloud::DocumentSnapshot>(alive, std::move(onNext)),
            heldHandler<cloud::CloudError>(alive, std::move(onError)));
        return wrapped(alive, std::move(registration));
    }

private:
    struct State {
        bool holding = false;
        int inFlight = 0;
        int heldAnswers = 0;
        QList<std::function<void()>> heldDeliveries;
        QStringList writes;
    };

    // Shared with the operations under way, so that the answer of one may come after the store
    // is gone (it is then no longer held).
    template <typename T> QCoro::Task<T> passed(QCoro::Task<T> task)
    {
        const std::shared_ptr<State> state = m_state;
        ++state->inFlight;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace(true);
            } else {
                T answer = co_await std::move(task);
                value.emplace(std::move(answer));
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (state->holding) {
            ++state->heldAnswers;
            while (state->holding)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            --state->heldAnswers;
        }
        --state->inFlight;
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            co_return std::move(*value);
    }

    template <typename Argument>
    std::function<void(const Argument &)> heldHandler(std::shared_ptr<bool> alive,
                                                      std::function<void(const Argument &)> handler)
    {
        const std::weak_ptr<State> weak = m_state;
        return [alive, weak, handler = std::move(handler)](const Argument &argument) {
            const std::shared_ptr<State> state = weak.lock();
            if (state && state->holding) {
                state->heldDeliveries.append([alive, handler, argument] {
                    if (*alive)
                        handler(argument);
                });
                return;
            }
            if (*alive)
                handler(argument);
        };
    }

    cloud::ListenerRegistration wrapped(std::shared_ptr<bool> alive, cloud::ListenerRegistration registration)
    {
        auto inner = std::make_shared<cloud::ListenerRegistration>(std::move(registration));
        return cloud::ListenerRegistration([alive, inner] {
            *alive = false;
            inner->reset();
        });
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace orvella::test
