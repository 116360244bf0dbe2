/*
 * Reads composite index definitions from JSON and gives each index a text that identifies it.
 * Parsing is all or nothing: the first unacceptable entry throws, so the caller gets either the
 * complete list in file order or an exception.
 */
#include "IndexDefinitions.h"

#include "CloudError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace orvella::cloud {

QString CompositeIndex::signature() const
{
    // Field order is part of the text, since the same fields in another order make a different
    // index. An array field reads like "chats|members:contains|updatedAt:desc".
    QStringList parts{collectionGroup};
    for (const IndexField &f : fields) {
        const char *mode = f.mode == IndexField::Mode::Ascending    ? "asc"
                           : f.mode == IndexField::Mode::Descending ? "desc"
                                                                    : "contains";
        parts << f.field.canonical() + QLatin1Char(':') + QLatin1StringView(mode);
    }
    return parts.join(QLatin1Char('|'));
}

QList<CompositeIndex> parseIndexDefinitions(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // The second test catches valid JSON whose top level is an array, for which the parser reports
    // no error.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw CloudError::invalidArgument(
            QStringLiteral("Index definitions are not a JSON object: %1").arg(error.errorString()));
    QList<CompositeIndex> result;
    // A missing "indexes" member converts to an empty array and gives an empty list.
    for (const QJsonValue &entry : doc.object().value(QStringLiteral("indexes")).toArray()) {
        const QJsonObject obj = entry.toObject();
        CompositeIndex index;
        index.collectionGroup = obj.value(QStringLiteral("collectionGroup")).toString();
        // An entry that is not an object at all also ends here, because it converts to an empty
        // object.
        if (index.collectionGroup.isEmpty())
            throw CloudError::invalidArgument(QStringLiteral("An index has no collectionGroup."));
        // A missing scope counts as COLLECTION; another one, such as COLLECTION_GROUP, is refused
        // and not narrowed.
        const QString scope = obj.value(QStringLiteral("queryScope")).toString(QStringLiteral("COLLECTION"));
        if (scope != QStringLiteral("COLLECTION"))
            throw CloudError::invalidArgument(
                QStringLiteral("Index on %1: only COLLECTION scope is supported.")
                    .arg(index.collectionGroup));
        for (const QJsonValue &fieldValue : obj.value(QStringLiteral("fields")).toArray()) {
            const QJsonObject f = fieldValue.toObject();
            IndexField field;
            field.field = FieldPath::parse(f.value(QStringLiteral("fieldPath")).toString());
            // A missing member reads as empty text and matches no branch below. As the order is
            // tested first, it wins over an arrayConfig in the same field.
            const QString order = f.value(QStringLiteral("order")).toString();
            const QString arrayConfig = f.value(QStringLiteral("arrayConfig")).toString();
            if (order == QStringLiteral("ASCENDING"))
                field.mode = IndexField::Mode::Ascending;
            else if (order == QStringLiteral("DESCENDING"))
                field.mode = IndexField::Mode::Descending;
            else if (arrayConfig == QStringLiteral("CONTAINS"))
                field.mode = IndexField::Mode::ArrayContains;
            else
                throw CloudError::invalidArgument(
                    QStringLiteral("Index on %1: field %2 has no order or arrayConfig.")
                        .arg(index.collectionGroup, field.field.canonical()));
            index.fields.append(field);
        }
        // Also catches a missing "fields" array, which reads as empty. Firestore maintains
        // single-field indexes by itself, so a composite one starts at two.
        if (index.fields.size() < 2)
            throw CloudError::invalidArgument(
                QStringLiteral("Index on %1 needs at least two fields.").arg(index.collectionGroup));
        result.append(index);
    }
    return result;
}

} // namespace orvella::cloud
