/*
 * Builds and reads the names Firestore gives the documents of one database, and the URL paths for
 * requests about them. Names carry ids as they are, while documentsUrlPath() percent-encodes them,
 * so one form cannot stand in for the other. documentPath() reverses documentName() by cutting off
 * the same prefix.
 */
#include "ResourceNames.h"

#include "cloud/CloudError.h"

#include <QUrl>

namespace orvella::cloud::firebase {

ResourceNames::ResourceNames(QString projectId, QString databaseId)
    : m_projectId(std::move(projectId)), m_databaseId(std::move(databaseId))
{
}

QString ResourceNames::databaseName() const
{
    return QStringLiteral("projects/") + m_projectId + QStringLiteral("/databases/") + m_databaseId;
}

QString ResourceNames::documentsRoot() const
{
    return databaseName() + QStringLiteral("/documents");
}

QString ResourceNames::documentName(const DocumentPath &path) const
{
    return documentsRoot() + QLatin1Char('/') + path.toString();
}

DocumentPath ResourceNames::documentPath(const QString &name) const
{
    const QString prefix = documentsRoot() + QLatin1Char('/');
    if (!name.startsWith(prefix))
        throw CloudError::internal(
            QStringLiteral("The server named a document outside the database: %1").arg(name));
    try {
        // Only the part after the prefix is parsed: ".../documents/rooms/r1" gives rooms/r1.
        return DocumentPath::parse(name.mid(prefix.size()));
    } catch (const CloudError &) {
        throw CloudError::internal(
            QStringLiteral("The server sent a document name that cannot be read: %1").arg(name));
    }
}

QByteArray ResourceNames::documentsUrlPath(const QStringList &segments) const
{
    // "(default)" is how every Firestore client spells the database in URLs.
    QByteArray path = "/v1/projects/" + QUrl::toPercentEncoding(m_projectId) + "/databases/" +
                      QUrl::toPercentEncoding(m_databaseId, "()") + "/documents";
    // Encoding each segment on its own keeps the separating slashes literal: rooms, "a b" becomes
    // /rooms/a%20b.
    for (const QString &segment : segments)
        path += '/' + QUrl::toPercentEncoding(segment);
    return path;
}

} // namespace orvella::cloud::firebase
