#include "HttpClient.h"

#include "cloud/CloudError.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace orvella::cloud::firebase {

namespace {

// Deletes the reply later even when the coroutine ends by an exception; the QPointer covers a
// reply that its manager already deleted.
struct ReplyGuard {
    QPointer<QNetworkReply> reply;
    ~ReplyGuard()
    {
        if (reply)
            reply->deleteLater();
    }
};

// Qt's error texts quote the URL; a query may hold a key or a token, which must not reach a message
// (messages end up in the log).
QString withoutQuery(QString message, const QUrl &url)
{
    if (!url.hasQuery())
        return message;
    const QString bare = url.toString(QUrl::RemoveQuery);
    message.replace(url.toString(), bare);
    message.replace(QString::fromUtf8(url.toEncoded()), bare);
    return message;
}

} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

HttpClient::HttpClient(std::chrono::milliseconds timeout)
    : m_timeout(timeout), m_network(std::make_unique<QNetworkAccessManager>())
{
}

HttpClient::~HttpClient()
{
    // Without this the awaiting coroutines would never resume: the manager deletes its replies
    // without finishing them.
    const auto replies = m_network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
}

QCoro::Task<HttpResponse> HttpClient::send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                           UploadProgress onUpload)
{
    const std::chrono::milliseconds timeout = m_timeout;
    QNetworkReply *reply = body.isNull() ? m_network->sendCustomRequest(request, verb)
                                         : m_network->sendCustomRequest(request, verb, body);
    const ReplyGuard guard{reply};
    if (onUpload)
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [onUpload](qint64 sent, qint64 total) {
            if (total > 0)
                onUpload(sent, total);
        });
    // A deadline of our own: Qt's transfer timeout only measures silence, and reports it as a
    // cancellation.
    const auto timedOut = std::make_shared<bool>(false);
    QTimer::singleShot(timeout, Qt::PreciseTimer, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    co_await reply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || *timedOut) {
        if (*timedOut || reply->error() == QNetworkReply::TimeoutError)
            throw CloudError(ErrorCode::DeadlineExceeded,
                             QStringLiteral("No answer within %1 ms.").arg(timeout.count()));
        if (reply->error() == QNetworkReply::OperationCanceledError)
            throw CloudError(ErrorCode::Cancelled, QStringLiteral("The request was cancelled."));
        throw CloudError::unavailable(withoutQuery(reply->errorString(), reply->url()));
    }
    // An answer cut short (the connection closed before its announced length) is no answer.
    if (reply->error() > QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        throw CloudError::unavailable(withoutQuery(reply->errorString(), reply->url()));
    co_return HttpResponse{status.toInt(), reply->readAll(), reply->rawHeaderPairs()};
}

} // namespace orvella::cloud::firebase
