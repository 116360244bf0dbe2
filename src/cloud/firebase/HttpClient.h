#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace orvella::cloud::firebase {

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool ok() const { return status / 100 == 2; }
    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
};

// One exchange at a time per call over a shared QNetworkAccessManager (HTTP/2 where the server
// offers it). Transport failures become CloudError: `deadline-exceeded` after the time-out,
// `cancelled` when the client is destroyed meanwhile, `unavailable` otherwise. An HTTP error
// status is returned, not thrown: each service reads its own error bodies.
class HttpClient {
public:
    explicit HttpClient(std::chrono::milliseconds timeout);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

    // The coroutine touches no member after its wait, so it may end after the client is gone.
    QCoro::Task<HttpResponse> send(QNetworkRequest request, QByteArray verb, QByteArray body = {},
                                   UploadProgress onUpload = {});

    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; } // for later requests

private:
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace orvella::cloud::firebase
