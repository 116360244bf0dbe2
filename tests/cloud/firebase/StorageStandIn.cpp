#include "StorageStandIn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace orvella::test {

namespace {

HttpReply error(int status, const QByteArray &message)
{
    return {status,
            R"({"error":{"code":)" + QByteArray::number(status) + R"(,"message":")" + message + R"("}})"};
}

} // namespace

StorageStandIn::StorageStandIn(QString bucket, std::function<bool(const QByteArray &token)> acceptToken)
    : m_bucket(std::move(bucket)), m_acceptToken(std::move(acceptToken))
{
}

HttpReply StorageStandIn::handle(const HttpRequest &request)
{
    const QByteArray path = request.url.path(QUrl::FullyEncoded).toLatin1();
    const QUrlQuery query(request.url);
    const QByteArray authorization = request.header("authorization");
    // The account's ID token ("Firebase"), or an administrator's OAuth token ("Bearer").
    const qsizetype space = authorization.indexOf(' ');
    const QByteArray scheme = authorization.left(space);
    const bool signedIn = space > 0 && (scheme == "Firebase" || scheme == "Bearer") &&
                          m_acceptToken(authorization.mid(space + 1));
    if (path.startsWith("/upload/"))
        return signedIn ? chunk(path, request)
                        : error(403, "Permission denied. Could not perform this operation");
    const QByteArray bucketPath = "/v0/b/" + m_bucket.toUtf8() + "/o";
    if (!path.startsWith(bucketPath))
        return error(404, "Not Found.");
    const QString name = QUrl::fromPercentEncoding(path.mid(bucketPath.size() + 1));
    const auto it = objects.find(name);
    // A download address carries its object's token instead of the account's.
    const bool byToken = request.method == "GET" && it != objects.end() &&
                         query.queryItemValue(u"alt"_s) == u"media"_s &&
                         query.queryItemValue(u"token"_s) == it->token;
    if (!signedIn && !byToken)
        return error(403, "Permission denied. Could not perform this operation");
    if (path == bucketPath && request.method == "POST")
        return upload(request, query.queryItemValue(u"name"_s, QUrl::FullyDecoded));
    if (path == bucketPath && request.method == "GET")
        return list(query);
    if (it == objects.end())
        return error(404, "Not Found.");
    if (request.method == "DELETE") {
        objects.erase(it);
        return {204, {}};
    }
    if (query.queryItemValue(u"alt"_s) == u"media"_s)
        return {200, it->data, {{"Content-Type", it->contentType.toUtf8()}}};
    return {200, metadata(name)};
}

QByteArray StorageStandIn::metadata(const QString &name) const
{
    const Object &object = objects[name];
    QJsonObject fields{{u"name"_s, name},
                       {u"bucket"_s, m_bucket},
                       {u"contentType"_s, object.contentType},
                       {u"size"_s, QString::number(object.data.size())},
                       {u"downloadTokens"_s, object.token}};
    if (!object.customMetadata.isEmpty())
        fields.insert(u"metadata"_s, object.customMetadata);
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

QString StorageStandIn::store(const QString &name, QByteArray data, const QString &contentType,
                              QJsonObject customMetadata)
{
    objects[name] = {std::move(data), contentType, QUuid::createUuid().toString(QUuid::WithoutBraces),
                     std::move(customMetadata)};
    return name;
}

HttpReply StorageStandIn::upload(const HttpRequest &request, const QString &name)
{
    const QByteArray protocol = request.header("x-goog-upload-protocol");
    if (protocol == "multipart") {
        const QByteArray type = request.header("content-type");
        const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
        const qsizetype first = request.body.indexOf("\r\n\r\n") + 4;
        const qsizetype firstEnd = request.body.indexOf(QByteArray("\r\n" + boundary), first);
        const QJsonObject meta = QJsonDocument::fromJson(request.body.mid(first, firstEnd - first)).object();
        const qsizetype second = request.body.indexOf("\r\n\r\n", firstEnd) + 4;
        const qsizetype secondEnd = request.body.lastIndexOf(QByteArray("\r\n" + boundary + "--"));
        if (meta.value(u"name"_s).toString() != name || secondEnd < second)
            return error(400, "Invalid multipart request.");
        store(name, request.body.mid(second, secondEnd - second), meta.value(u"contentType"_s).toString(),
              meta.value(u"metadata"_s).toObject());
        return {200, metadata(name)};
    }
    if (protocol == "resumable" && request.header("x-goog-upload-command") == "start") {
        const QString id = QString::number(sessions.size() + 1);
        sessions[id] = {name,
                        QString::fromUtf8(request.header("x-goog-upload-header-content-type")),
                        request.header("x-goog-upload-header-content-length").toLongLong(),
                        {},
                        QJsonDocument::fromJson(request.body).object().value(u"metadata"_s).toObject()};
        return {200,
                {},
                {{"X-Goog-Upload-Status", "active"},
                 {"X-Goog-Upload-URL", "http://" + request.header("host") + "/upload/" + id.toUtf8()}}};
    }
    return error(400, "Invalid request.");
}

HttpReply StorageStandIn::chunk(const QByteArray &path, const HttpRequest &request)
{
    const QString id = QString::fromLatin1(path.mid(8));
    if (!sessions.contains(id))
        return error(404, "Not Found.");
    Session &session = sessions[id];
    const QByteArray command = request.header("x-goog-upload-command");
    commands << QString::fromLatin1(command + " @" + request.header("x-goog-upload-offset"));
    if (command == "cancel") {
        sessions.remove(id);
        return {200, {}, {{"X-Goog-Upload-Status", "cancelled"}}};
    }
    if (request.header("x-goog-upload-offset").toLongLong() != session.data.size())
        return error(400, "Invalid offset.");
    session.data += request.body;
    if (command == "upload")
        return {200, {}, {{"X-Goog-Upload-Status", "active"}}};
    if (command != "upload, finalize" || session.data.size() != session.length)
        return error(400, "Invalid request.");
    const QString name = store(session.name, session.data, session.contentType, session.customMetadata);
    sessions.remove(id);
    return {200, metadata(name), {{"X-Goog-Upload-Status", "final"}}};
}

// One level under the prefix, as with delimiter "/": objects, and the folders below it.
HttpReply StorageStandIn::list(const QUrlQuery &query)
{
    const QString prefix = query.queryItemValue(u"prefix"_s, QUrl::FullyDecoded);
    if (query.queryItemValue(u"delimiter"_s, QUrl::FullyDecoded) != u"/"_s)
        return error(400, "Only delimited listing is served here.");
    QStringList entries; // "i:name" or "p:prefix/", in order
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        const qsizetype slash = it.key().indexOf(u'/', prefix.size());
        const QString entry = slash < 0 ? u"i:"_s + it.key() : u"p:"_s + it.key().left(slash + 1);
        if (!entries.contains(entry))
            entries << entry;
    }
    const int start = query.queryItemValue(u"pageToken"_s).toInt();
    QJsonArray items;
    QJsonArray prefixes;
    for (int i = start; i < std::min<int>(start + pageSize, int(entries.size())); ++i) {
        if (entries[i].startsWith(u"i:"_s))
            items.append(QJsonObject{{u"name"_s, entries[i].mid(2)}, {u"bucket"_s, m_bucket}});
        else
            prefixes.append(entries[i].mid(2));
    }
    QJsonObject page{{u"items"_s, items}, {u"prefixes"_s, prefixes}};
    if (start + pageSize < entries.size())
        page.insert(u"nextPageToken"_s, QString::number(start + pageSize));
    return {200, QJsonDocument(page).toJson(QJsonDocument::Compact)};
}

} // namespace orvella::test
