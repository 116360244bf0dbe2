#pragma once

#include "LoopbackServer.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <functional>

namespace orvella::test {

// Answers as Cloud Storage for Firebase's REST API (v0) does for one bucket, keeping objects in
// memory: multipart and resumable uploads, metadata and media reads (media also by the download
// token, as the addresses the service hands out are read), deletes and delimited listing, with the
// service's error bodies. The tests use it, and `orvella_storage_standin` serves it on a port for
// running the application without the real service.
class StorageStandIn {
public:
    struct Object {
        QByteArray data;
        QString contentType;
        QString token;
        QJsonObject customMetadata;
    };
    struct Session {
        QString name;
        QString contentType;
        qint64 length = 0;
        QByteArray data;
        QJsonObject customMetadata;
    };

    // `acceptToken` decides on the token of "Authorization: Firebase <token>" (or "Bearer <token>").
    StorageStandIn(QString bucket, std::function<bool(const QByteArray &token)> acceptToken);

    HttpReply handle(const HttpRequest &request);

    QMap<QString, Object> objects;
    QHash<QString, Session> sessions;
    QStringList commands; // of the resumable sessions, with their offsets
    int pageSize = 2;     // small, so that listing has to follow pages

private:
    QByteArray metadata(const QString &name) const;
    QString store(const QString &name, QByteArray data, const QString &contentType,
                  QJsonObject customMetadata);
    HttpReply upload(const HttpRequest &request, const QString &name);
    HttpReply chunk(const QByteArray &path, const HttpRequest &request);
    HttpReply list(const QUrlQuery &query);

    QString m_bucket;
    std::function<bool(const QByteArray &)> m_acceptToken;
};

} // namespace orvella::test
