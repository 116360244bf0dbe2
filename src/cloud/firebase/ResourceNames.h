#pragma once

#include "cloud/Path.h"

#include <QString>

namespace orvella::cloud::firebase {

// Firestore's resource names for one database ("projects/p/databases/(default)/documents/a/b").
class ResourceNames {
public:
    ResourceNames(QString projectId, QString databaseId);

    QString databaseName() const;  // projects/p/databases/d
    QString documentsRoot() const; // projects/p/databases/d/documents
    QString documentName(const DocumentPath &path) const;
    // Throws internal when the name is not a document of this database.
    DocumentPath documentPath(const QString &name) const;

    // The URL path of a resource, each segment percent-encoded, so that ids holding '?', '#',
    // '%' or spaces survive; no segments means the root of the documents.
    QByteArray documentsUrlPath(const QStringList &segments) const;

private:
    QString m_projectId;
    QString m_databaseId;
};

} // namespace orvella::cloud::firebase
