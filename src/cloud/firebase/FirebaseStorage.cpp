/*
 * Stores, reads, lists and deletes the objects of one storage bucket over REST. Requests go out
 * through send(), which adds the account's ID token, and throwUnlessOk() turns failed replies into
 * CloudError exceptions. Uploads from memory and from a local file meet in upload(), which chooses
 * between one multipart request and a session of chunks by size. The m_alive flag is shared with
 * waiting coroutines, so that send(), uploadResumable() and list() can tell whether the object
 * still exists.
 */
#include "FirebaseStorage.h"

#include "HttpClient.h"
#include "RestError.h"
#include "cloud/CloudError.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>

namespace orvella::cloud::firebase {

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

CloudError cancelledUpload()
{
    return {ErrorCode::Cancelled, QStringLiteral("The upload was cancelled.")};
}

CloudError closed()
{
    return {ErrorCode::Cancelled, QStringLiteral("The file storage was closed.")};
}

// Cloud Storage takes almost any name; refused are those that cannot name an object (empty parts),
// that a file system or an address would read as a way out (".", ".."), and control characters.
void checkObjectPath(const QString &path)
{
    // The limit is compared with the UTF-8 length, not the number of characters: 400 characters of
    // three bytes each make 1200 bytes and are refused.
    constexpr qsizetype maxBytes = 1024; // Cloud Storage's limit on object names
    const bool control = std::any_of(path.cbegin(), path.cend(),
                                     [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (path.isEmpty() || control || path.toUtf8().size() > maxBytes)
        throw CloudError::invalidArgument(QStringLiteral("\"%1\" is not a valid object path.").arg(path));
    // split() keeps empty parts, so "/a", "a/" and "a//b" are all refused here. A name that merely
    // begins with dots, such as "a/..b", passes.
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments)
        if (segment.isEmpty() || segment == QLatin1StringView(".") || segment == QLatin1StringView(".."))
            throw CloudError::invalidArgument(QStringLiteral("\"%1\" is not a valid object path.").arg(path));
}

QJsonObject parseObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw CloudError::internal(
            QStringLiteral("The file storage sent a reply that is not a JSON object."));
    return doc.object();
}

// The storage's errors are {"error": {"code": 404, "message": "Not Found."}}: the HTTP status
// carries the meaning.
void throwUnlessOk(const HttpResponse &reply, const QString &what)
{
    if (reply.ok())
        return;
    const CloudError error = RestError::fromReply(reply.status, reply.body);
    // A 5xx status that fromReply() leaves as Unknown becomes Unavailable; a more exact code from
    // the reply is kept.
    const QString code =
        reply.status >= 500 && error.code() == ErrorCode::Unknown ? ErrorCode::Unavailable : error.code();
    throw CloudError(code, QStringLiteral("%1: %2").arg(what, error.message()));
}

// Every value percent-encoded by us, '/' included, whatever QUrl would leave as it is.
QUrl withQuery(const QUrl &url, const QList<QPair<QString, QString>> &items)
{
    // The item name = "a/b c" becomes "name=a%2Fb%20c". Keys are not encoded, so they must be
    // plain ASCII words without reserved characters.
    QByteArray query;
    for (const auto &[key, value] : items)
        query += (query.isEmpty() ? "" : "&") + key.toLatin1() + '=' + QUrl::toPercentEncoding(value);
    // RemoveQuery means that a query already on the URL is replaced, not extended. StrictMode
    // takes the encoded text without trying to correct it.
    return QUrl::fromEncoded(url.toEncoded(QUrl::RemoveQuery) + '?' + query, QUrl::StrictMode);
}

} // namespace

// m_http reads its time-out from m_options, not from the moved-from parameter, so m_options has to
// be declared before m_http.
FirebaseStorage::FirebaseStorage(FirebaseStorageOptions options)
    : m_options(std::move(options)), m_http(std::make_unique<HttpClient>(m_options.requestTimeout))
{
    QString base = m_options.baseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    m_base = QUrl(base);
    // Chunks must be whole multiples of 256 KiB. 786432 (three of them) is kept, while 300000,
    // zero or a negative size falls back to 1048576 bytes.
    if (m_options.chunkSize <= 0 || m_options.chunkSize % (256 * 1024) != 0)
        m_options.chunkSize = 4 * 256 * 1024;
}

FirebaseStorage::~FirebaseStorage()
{
    *m_alive = false;
}

QUrl FirebaseStorage::bucketUrl() const
{
    return QUrl::fromEncoded(m_base.toEncoded() + "/v0/b/" + QUrl::toPercentEncoding(m_options.bucket) + "/o",
                             QUrl::StrictMode);
}

// "img/a.png" gives an address ending in "/o/img%2Fa.png"; pathOfUrl() relies on this form to find
// the object's name again.
QUrl FirebaseStorage::objectUrl(const QString &path) const
{
    // The whole path is one segment: its slashes travel as %2F.
    return QUrl::fromEncoded(bucketUrl().toEncoded() + '/' + QUrl::toPercentEncoding(path), QUrl::StrictMode);
}

QCoro::Task<HttpResponse> FirebaseStorage::send(QUrl url, QByteArray verb, Headers headers, QByteArray body,
                                                std::function<void(qint64, qint64)> onUpload)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // The token is asked for anew with every request, so a long upload does not depend on the one
    // it started with. Without a source, or with an empty token, the request goes out with no
    // Authorization header.
    if (m_options.idTokens) {
        // The object may be destroyed while the token is fetched, and m_options and m_http are
        // both needed afterwards.
        const auto alive = m_alive;
        auto fetching = m_options.idTokens->idToken();
        const QString token = co_await std::move(fetching);
        if (!*alive)
            throw closed();
        if (!token.isEmpty())
            request.setRawHeader("Authorization", m_options.tokenScheme + ' ' + token.toUtf8());
    }
    auto sending = m_http->send(request, verb, body, std::move(onUpload));
    co_return co_await std::move(sending);
}

QCoro::Task<> FirebaseStorage::putData(QString path, QByteArray data, QString contentType,
                                       ProgressHandler onProgress)
{
    checkObjectPath(path);
    // upload() reads from a QIODevice, so the bytes are wrapped in one. The shared pointer keeps
    // the buffer open for as long as the upload's coroutines use it.
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    auto uploading =
        upload(std::move(path), std::move(buffer), std::move(contentType), std::move(onProgress), {});
    co_await std::move(uploading);
}

QCoro::Task<> FirebaseStorage::putFile(QString path, QString localFileName, QString contentType,
                                       ProgressHandler onProgress)
{
    auto uploading = putFileCancellable(std::move(path), std::move(localFileName), std::move(contentType),
                                        std::move(onProgress), {});
    co_await std::move(uploading);
}

QCoro::Task<> FirebaseStorage::putFileCancellable(QString path, QString localFileName, QString contentType,
                                                  ProgressHandler onProgress, UploadCancellation cancellation)
{
    checkObjectPath(path);
    auto file = std::make_shared<QFile>(localFileName);
    // Whatever keeps the file from opening, missing permission included, is reported as not-found
    // with the system's own text.
    if (!file->open(QIODevice::ReadOnly))
        throw CloudError::notFound(
            QStringLiteral("Cannot read %1: %2").arg(localFileName, file->errorString()));
    auto uploading = upload(std::move(path), std::move(file), std::move(contentType), std::move(onProgress),
                            std::move(cancellation));
    co_await std::move(uploading);
}

QCoro::Task<> FirebaseStorage::upload(QString path, std::shared_ptr<QIODevice> source, QString contentType,
                                      ProgressHandler onProgress, UploadCancellation cancellation)
{
    if (contentType.isEmpty())
        contentType = QStringLiteral("application/octet-stream");
    // Content of exactly resumableThreshold bytes still goes out as one request; one byte more
    // opens a session, which reads the source chunk by chunk instead of loading it whole.
    if (source->size() > m_options.resumableThreshold) {
        auto resumable = uploadResumable(std::move(path), std::move(source), std::move(contentType),
                                         std::move(onProgress), cancellation);
        co_await std::move(resumable);
        co_return;
    }
    // The multipart request is not interrupted once sent, so cancellation is looked at just before
    // it and again when it has ended.
    const QByteArray data = source->readAll();
    if (cancellation.isCancelled())
        throw cancelledUpload();
    // The path is copied here, not moved, because the removal below still needs it.
    auto multipart = uploadMultipart(path, data, std::move(contentType), std::move(onProgress));
    co_await std::move(multipart);
    if (!cancellation.isCancelled())
        co_return;
    // Finished after all: what was asked to stop must not stay as an object.
    auto removal = remove(path);
    // If the removal fails, its error reaches the caller in place of the cancellation; a
    // cancellation thrown below means that the object was removed.
    co_await std::move(removal);
    throw cancelledUpload();
}

QCoro::Task<> FirebaseStorage::uploadMultipart(QString path, QByteArray data, QString contentType,
                                               ProgressHandler onProgress)
{
    // The client libraries' small upload: the object's metadata and its bytes in one request.
    const QByteArray boundary = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const QByteArray metadata = QJsonDocument(QJsonObject{{QStringLiteral("name"), path},
                                                          {QStringLiteral("contentType"), contentType}})
                                    .toJson(QJsonDocument::Compact);
    const QByteArray body = "--" + boundary + "\r\nContent-Type: application/json; charset=utf-8\r\n\r\n" +
                            metadata + "\r\n--" + boundary + "\r\nContent-Type: " + contentType.toUtf8() +
                            "\r\n\r\n" + data + "\r\n--" + boundary + "--";
    const QUrl url = withQuery(bucketUrl(), {{QStringLiteral("name"), path}});
    const qint64 total = data.size();
    // The size of everything wrapped around the content: boundary lines, part headers and
    // metadata.
    const qint64 overhead = body.size() - total;
    auto sending = send(url, "POST",
                        {{"X-Goog-Upload-Protocol", "multipart"},
                         {"Content-Type", "multipart/related; boundary=" + boundary}},
                        body, [onProgress, total, overhead](qint64 sent, qint64) {
                            // The client counts bytes of the whole body, so the wrapping is
                            // subtracted. With total 1000 and overhead 300, 200 bytes sent report
                            // 0, 800 report 500 and 1300 report 1000.
                            if (onProgress)
                                onProgress({std::clamp<qint64>(sent - overhead, 0, total), total});
                        });
    const HttpResponse reply = co_await std::move(sending);
    throwUnlessOk(reply, QStringLiteral("Uploading %1 failed").arg(path));
    // Reported once more after the reply was accepted, so a handler may see the full count twice.
    if (onProgress)
        onProgress({total, total});
}

// Opens a session with a "start" request and then sends the source in order, one chunk per
// request, each naming the offset it begins at. The next chunk is read after the previous reply
// was checked, so at most one chunk is held at a time.
QCoro::Task<> FirebaseStorage::uploadResumable(QString path, std::shared_ptr<QIODevice> source,
                                               QString contentType, ProgressHandler onProgress,
                                               UploadCancellation cancellation)
{
    const auto alive = m_alive;
    // Measured once: this length is announced to the service and later decides which chunk is the
    // last, so the source should not change during the upload.
    const qint64 total = source->size();
    const QUrl startUrl =
        withQuery(bucketUrl(), {{QStringLiteral("name"), path},
                                {QStringLiteral("uploadType"), QStringLiteral("resumable")}});
    const QByteArray metadata = QJsonDocument(QJsonObject{{QStringLiteral("name"), path},
                                                          {QStringLiteral("contentType"), contentType}})
                                    .toJson(QJsonDocument::Compact);
    auto starting = send(startUrl, "POST",
                         {{"X-Goog-Upload-Protocol", "resumable"},
                          {"X-Goog-Upload-Command", "start"},
                          {"X-Goog-Upload-Header-Content-Length", QByteArray::number(total)},
                          {"X-Goog-Upload-Header-Content-Type", contentType.toUtf8()},
                          {"Content-Type", "application/json; charset=utf-8"}},
                         metadata);
    const HttpResponse started = co_await std::move(starting);
    throwUnlessOk(started, QStringLiteral("Starting the upload of %1 failed").arg(path));
    // Later requests go straight to the address in this header. A missing, malformed or relative
    // one is refused here, as is a session that is not "active".
    const QUrl sessionUrl = QUrl::fromEncoded(started.header("X-Goog-Upload-URL"), QUrl::StrictMode);
    if (started.header("X-Goog-Upload-Status") != "active" || !sessionUrl.isValid() ||
        sessionUrl.isRelative())
        throw CloudError::internal(
            QStringLiteral("The file storage did not open an upload session for %1.").arg(path));

    qint64 offset = 0;
    while (true) {
        // Each round ends in a wait, so the check stands at the top. Between a reply and this
        // point no member is used.
        if (!*alive)
            throw closed();
        // Looked at between chunks; a chunk already on its way is sent to its end first.
        if (cancellation.isCancelled()) {
            auto cancelling =
                send(sessionUrl, "POST",
                     {{"X-Goog-Upload-Protocol", "resumable"}, {"X-Goog-Upload-Command", "cancel"}});
            try {
                // A failed cancel request is swallowed, so the caller gets the cancellation either
                // way.
                co_await std::move(cancelling);
            } catch (const CloudError &) {
                // The session expires by itself; nothing was finalized, so no object stays.
            }
            throw cancelledUpload();
        }
        const QByteArray chunk = source->read(m_options.chunkSize);
        // read() returns nothing on an error or when the file has become shorter. Without this
        // check the offset would stand still and the loop would go on sending empty chunks.
        if (chunk.isEmpty() && offset < total)
            throw CloudError::unavailable(QStringLiteral("Reading the file for %1 failed.").arg(path));
        // For 2621440 bytes in chunks of 1048576 the offsets are 0, 1048576 and 2097152. The third
        // chunk holds 524288 bytes, reaches the total and carries "finalize".
        const bool last = offset + chunk.size() >= total;
        auto sending = send(sessionUrl, "POST",
                            {{"X-Goog-Upload-Protocol", "resumable"},
                             {"X-Goog-Upload-Command", last ? "upload, finalize" : "upload"},
                             {"X-Goog-Upload-Offset", QByteArray::number(offset)}},
                            chunk, [onProgress, offset, total](qint64 sent, qint64) {
                                // offset was captured by value before this chunk: at 1048576, with
                                // 1000 bytes sent, 1049576 is reported.
                                if (onProgress)
                                    onProgress({std::min(offset + sent, total), total});
                            });
        const HttpResponse reply = co_await std::move(sending);
        throwUnlessOk(reply, QStringLiteral("Uploading %1 failed").arg(path));
        offset += chunk.size();
        // The service must agree on where the upload stands: "final" after the last chunk,
        // "active" after an earlier one. Anything else ends the upload with an error.
        const QByteArray status = reply.header("X-Goog-Upload-Status");
        if (last) {
            if (status != "final")
                throw CloudError::internal(
                    QStringLiteral("The file storage did not finish the upload of %1.").arg(path));
            break;
        }
        if (status != "active")
            throw CloudError::internal(
                QStringLiteral("The file storage ended the upload of %1 early.").arg(path));
        if (onProgress)
            onProgress({offset, total});
    }
    if (onProgress)
        onProgress({total, total});
}

QCoro::Task<QString> FirebaseStorage::downloadUrl(QString path)
{
    checkObjectPath(path);
    auto fetching = send(objectUrl(path), "GET", {});
    const HttpResponse reply = co_await std::move(fetching);
    throwUnlessOk(reply, QStringLiteral("Reading %1 failed").arg(path));
    const QString tokens = parseObject(reply.body).value(QStringLiteral("downloadTokens")).toString();
    // The field may hold several tokens separated by commas: "t1,t2" gives "t1". A missing field
    // gives an empty token and so the error below.
    const QString token = tokens.section(QLatin1Char(','), 0, 0);
    if (token.isEmpty())
        throw CloudError::failedPrecondition(QStringLiteral("%1 has no download token.").arg(path));
    const QUrl url = withQuery(objectUrl(path), {{QStringLiteral("alt"), QStringLiteral("media")},
                                                 {QStringLiteral("token"), token}});
    co_return QString::fromLatin1(url.toEncoded());
}

QCoro::Task<QByteArray> FirebaseStorage::getData(QString path)
{
    checkObjectPath(path);
    // With alt=media the service answers with the object's bytes; downloadUrl() sends the same GET
    // without it and reads a JSON description.
    const QUrl url = withQuery(objectUrl(path), {{QStringLiteral("alt"), QStringLiteral("media")}});
    auto fetching = send(url, "GET", {});
    const HttpResponse reply = co_await std::move(fetching);
    throwUnlessOk(reply, QStringLiteral("Reading %1 failed").arg(path));
    co_return reply.body;
}

QCoro::Task<> FirebaseStorage::remove(QString path)
{
    checkObjectPath(path);
    auto deleting = send(objectUrl(path), "DELETE", {});
    const HttpResponse reply = co_await std::move(deleting);
    throwUnlessOk(reply, QStringLiteral("Deleting %1 failed").arg(path));
}

QString FirebaseStorage::pathOfUrl(const QString &downloadUrl) const
{
    const CloudError foreign =
        CloudError::invalidArgument(QStringLiteral("The address is not one of this storage's objects."));
    const QUrl url(downloadUrl, QUrl::StrictMode);
    if (!url.isValid())
        throw foreign;
    QString path;
    if (url.scheme() == QLatin1StringView("gs")) {
        if (url.host() != m_options.bucket.toLower())
            throw foreign;
        path = url.path().mid(1);
    } else {
        // port() is -1 when an address names none, so a written-out ":443" does not match a base
        // URL without a port.
        if (url.scheme() != m_base.scheme() || url.host() != m_base.host() || url.port() != m_base.port())
            throw foreign;
        // The encoded path, so that the object path's own %2F stay apart from the separators.
        const QByteArray prefix = bucketUrl().path(QUrl::FullyEncoded).toLatin1() + '/';
        const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
        if (!encoded.startsWith(prefix))
            throw foreign;
        const QByteArray object = encoded.mid(prefix.size());
        // An object is one encoded segment: "img%2Fa.png" is accepted, while a bare slash as in
        // "img/a.png" belongs to some other address.
        if (object.contains('/'))
            throw foreign;
        path = QUrl::fromPercentEncoding(object);
    }
    try {
        // Checked after decoding, since "a%2F..%2Fb" shows its ".." part only then.
        checkObjectPath(path);
    } catch (const CloudError &) {
        throw foreign;
    }
    return path;
}

QCoro::Task<> FirebaseStorage::removeByUrl(QString downloadUrl)
{
    // pathOfUrl() throws for a foreign address before any request is made.
    auto removing = remove(pathOfUrl(downloadUrl));
    co_await std::move(removing);
}

QCoro::Task<QStringList> FirebaseStorage::list(QString prefix)
{
    const auto alive = m_alive;
    // Folder by folder, as the client libraries list: the service names the sub-folders of each
    // level ("prefixes") and the objects directly in it ("items"), a page at a time.
    QStringList paths;
    // A queue of folders still to be read. For "a/" holding "a/z.txt" and "a/b/y.txt", the first
    // reply names the item "a/z.txt" and the sub-folder "a/b/", which is queued and read next. The
    // prefix skips checkObjectPath(), which would refuse an empty one or a trailing slash.
    QStringList pending{prefix};
    while (!pending.isEmpty()) {
        const QString folder = pending.takeFirst();
        QString pageToken;
        do {
            QList<QPair<QString, QString>> items{{QStringLiteral("prefix"), folder},
                                                 {QStringLiteral("delimiter"), QStringLiteral("/")},
                                                 {QStringLiteral("maxResults"), QStringLiteral("1000")}};
            if (!pageToken.isEmpty())
                items.append({QStringLiteral("pageToken"), pageToken});
            const QUrl url = withQuery(bucketUrl(), items);
            auto fetching = send(url, "GET", {});
            const HttpResponse reply = co_await std::move(fetching);
            // The next page or folder needs bucketUrl() and send(), so the object must still
            // exist.
            if (!*alive)
                throw closed();
            throwUnlessOk(reply, QStringLiteral("Listing %1 failed").arg(folder));
            const QJsonObject page = parseObject(reply.body);
            for (const QJsonValue &item : page.value(QStringLiteral("items")).toArray())
                paths << item.toObject().value(QStringLiteral("name")).toString();
            // A sub-folder is queued when its name is longer than the current folder's and begins
            // with it. A reply that names the folder itself would otherwise keep the loop running
            // without end.
            for (const QJsonValue &sub : page.value(QStringLiteral("prefixes")).toArray())
                if (const QString name = sub.toString();
                    name.startsWith(folder) && name.size() > folder.size())
                    pending << name;
            // The last page carries no token; toString() then gives an empty string and the loop
            // moves on to the next folder.
            pageToken = page.value(QStringLiteral("nextPageToken")).toString();
        } while (!pageToken.isEmpty());
    }
    // The folders were read level by level, so "a/z.txt" was found before "a/b/y.txt"; sorting
    // puts it after.
    std::sort(paths.begin(), paths.end());
    co_return paths;
}

} // namespace orvella::cloud::firebase
