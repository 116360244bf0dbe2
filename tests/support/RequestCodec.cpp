/*
 * Translates store requests into JSON and back, so that a request written out can be rebuilt
 * later. Each encode function has a decode counterpart that reads the same keys, so the two must
 * change together. Queries, batches and documents pass their field data through encodeFields and
 * decodeFields, which call encodeValue and decodeValue, and these call back for nested maps. No
 * state is kept between calls. The describe functions go one way and give text for people.
 */
#include "RequestCodec.h"

#include "cloud/CloudError.h"
#include "cloud/JsonValueCodec.h"

#include <iterator>

namespace orvella::test::requests {

namespace {

// Firestore's JSON has no sentinels: these two keys stand for them here.
const QString ServerTimestampKey = QStringLiteral("serverTimestampSentinel");
const QString DeleteFieldKey = QStringLiteral("deleteFieldSentinel");

// Indexed by the number of the FilterOp: opName reads entry int(op) and opFromName casts the found
// index back, so the order here must follow the enumerators. Index 5, for instance, is
// array-contains in both directions.
const char *const OpNames[] = {"==", "<", "<=", ">", ">=", "array-contains", "in"};

QString opName(cloud::FilterOp op)
{
    return QString::fromLatin1(OpNames[int(op)]);
}

cloud::FilterOp opFromName(const QString &name)
{
    for (int i = 0; i < int(std::size(OpNames)); ++i)
        if (name == QLatin1StringView(OpNames[i]))
            return cloud::FilterOp(i);
    // A name outside the table throws, so a query is not rebuilt with a condition other than the
    // one written.
    throw cloud::CloudError::invalidArgument(QStringLiteral("Unknown filter operator %1.").arg(name));
}

QJsonArray fieldPath(const cloud::FieldPath &path)
{
    // A list of segments instead of dotted text: a dot inside a segment cannot be taken for a
    // separator when fieldPathFrom reads it.
    return QJsonArray::fromStringList(path.segments());
}

cloud::FieldPath fieldPathFrom(const QJsonValue &json)
{
    QStringList segments;
    for (const QJsonValue &segment : json.toArray())
        segments.append(segment.toString());
    return cloud::FieldPath::fromSegments(segments);
}

} // namespace

QJsonObject encodeValue(const cloud::Value &value)
{
    // Arrays and maps are walked here instead of being left to JsonValueCodec, because a sentinel
    // may sit inside them and Firestore's JSON has no form for it. For {"a": {"b": <delete>}} the
    // map case goes through encodeFields until b meets the DeleteField case.
    switch (value.type()) {
    case cloud::Value::Type::ServerTimestamp:
        return {{ServerTimestampKey, true}};
    case cloud::Value::Type::DeleteField:
        return {{DeleteFieldKey, true}};
    case cloud::Value::Type::Array: {
        QJsonArray values;
        for (const cloud::Value &element : *value.arrayPtr())
            values.append(encodeValue(element));
        return {{QStringLiteral("arrayValue"), QJsonObject{{QStringLiteral("values"), values}}}};
    }
    case cloud::Value::Type::Map:
        return {{QStringLiteral("mapValue"),
                 QJsonObject{{QStringLiteral("fields"), encodeFields(*value.mapPtr())}}}};
    default:
        return cloud::JsonValueCodec::encode(value);
    }
}

QJsonObject encodeFields(const cloud::ValueMap &fields)
{
    QJsonObject json;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        json.insert(it.key(), encodeValue(it.value()));
    return json;
}

cloud::Value decodeValue(const QJsonObject &json)
{
    // The presence of a key decides; the true stored with a sentinel is not read. What has none of
    // the four keys tested here goes to JsonValueCodec.
    if (json.contains(ServerTimestampKey))
        return cloud::Value::serverTimestamp();
    if (json.contains(DeleteFieldKey))
        return cloud::Value::deleteField();
    if (json.contains(QStringLiteral("arrayValue"))) {
        cloud::ValueArray values;
        const QJsonArray elements =
            json.value(QStringLiteral("arrayValue")).toObject().value(QStringLiteral("values")).toArray();
        for (const QJsonValue &element : elements)
            values.append(decodeValue(element.toObject()));
        return cloud::Value(std::move(values));
    }
    if (json.contains(QStringLiteral("mapValue")))
        return cloud::Value(decodeFields(
            json.value(QStringLiteral("mapValue")).toObject().value(QStringLiteral("fields")).toObject()));
    return cloud::JsonValueCodec::decode(json);
}

cloud::ValueMap decodeFields(const QJsonObject &json)
{
    cloud::ValueMap fields;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it)
        fields.insert(it.key(), decodeValue(it.value().toObject()));
    return fields;
}

QJsonObject encodeQuery(const cloud::Query &query)
{
    QJsonArray filters;
    for (const cloud::Filter &filter : query.filters())
        filters.append(QJsonObject{{QStringLiteral("field"), fieldPath(filter.field)},
                                   {QStringLiteral("op"), opName(filter.op)},
                                   {QStringLiteral("value"), encodeValue(filter.value)}});
    QJsonArray orders;
    for (const cloud::OrderBy &order : query.explicitOrderBy())
        orders.append(
            QJsonObject{{QStringLiteral("field"), fieldPath(order.field)},
                        {QStringLiteral("descending"), order.direction == cloud::Direction::Descending}});
    QJsonObject json{{QStringLiteral("collection"), query.collection().toString()},
                     {QStringLiteral("where"), filters},
                     {QStringLiteral("orderBy"), orders}};
    // Written only when the query has them: decodeQuery goes by whether the key is there, so a
    // null limit written here would come back as a limit of 0.
    if (query.limitCount())
        json.insert(QStringLiteral("limit"), *query.limitCount());
    if (query.startAfterDocument())
        json.insert(QStringLiteral("startAfter"), encodeDocument(*query.startAfterDocument()));
    return json;
}

cloud::Query decodeQuery(const QJsonObject &json)
{
    cloud::Query query(cloud::CollectionPath::parse(json.value(QStringLiteral("collection")).toString()));
    for (const QJsonValue &filter : json.value(QStringLiteral("where")).toArray()) {
        const QJsonObject f = filter.toObject();
        // where, orderBy, limit and startAfter each hand back the query with the step added, which
        // is why the result is assigned every time.
        query = query.where(fieldPathFrom(f.value(QStringLiteral("field"))),
                            opFromName(f.value(QStringLiteral("op")).toString()),
                            decodeValue(f.value(QStringLiteral("value")).toObject()));
    }
    for (const QJsonValue &order : json.value(QStringLiteral("orderBy")).toArray()) {
        const QJsonObject o = order.toObject();
        // orderBy takes a dotted path; the segments of the data model's fields need no quoting.
        query = query.orderBy(fieldPathFrom(o.value(QStringLiteral("field"))).canonical(),
                              o.value(QStringLiteral("descending")).toBool() ? cloud::Direction::Descending
                                                                             : cloud::Direction::Ascending);
    }
    if (json.contains(QStringLiteral("limit")))
        query = query.limit(json.value(QStringLiteral("limit")).toInt());
    if (json.contains(QStringLiteral("startAfter")))
        query = query.startAfter(decodeDocument(json.value(QStringLiteral("startAfter")).toObject()));
    return query;
}

QJsonArray encodeWrites(const cloud::WriteBatch &batch)
{
    QJsonArray writes;
    for (const cloud::Write &write : batch.writes()) {
        QJsonObject json{{QStringLiteral("path"), write.path.toString()}};
        switch (write.kind) {
        case cloud::Write::Kind::Set:
            // mustNotExist is tested before merge, so a Set with both flags is written as create.
            // Plain set is what remains when neither flag is on.
            json.insert(QStringLiteral("kind"), write.mustNotExist ? QStringLiteral("create")
                                                : write.merge      ? QStringLiteral("merge")
                                                                   : QStringLiteral("set"));
            json.insert(QStringLiteral("fields"), encodeFields(write.data));
            break;
        case cloud::Write::Kind::Update:
            json.insert(QStringLiteral("kind"), QStringLiteral("update"));
            json.insert(QStringLiteral("fields"), encodeFields(write.data));
            break;
        case cloud::Write::Kind::Delete:
            // A delete gets no fields key. On reading, the missing key gives an empty object and
            // so an empty field map, which remove is not given.
            json.insert(QStringLiteral("kind"), QStringLiteral("delete"));
            break;
        }
        writes.append(json);
    }
    return writes;
}

cloud::WriteBatch decodeWrites(const QJsonArray &json)
{
    cloud::WriteBatch batch;
    for (const QJsonValue &entry : json) {
        const QJsonObject write = entry.toObject();
        const cloud::DocumentPath path =
            cloud::DocumentPath::parse(write.value(QStringLiteral("path")).toString());
        const QString kind = write.value(QStringLiteral("kind")).toString();
        const cloud::ValueMap fields = decodeFields(write.value(QStringLiteral("fields")).toObject());
        if (kind == QLatin1StringView("create"))
            batch.create(path, fields);
        else if (kind == QLatin1StringView("merge"))
            batch.set(path, fields, true);
        else if (kind == QLatin1StringView("set"))
            batch.set(path, fields);
        else if (kind == QLatin1StringView("update"))
            batch.update(path, fields);
        else
            batch.remove(path);
    }
    return batch;
}

QJsonObject encodeDocument(const cloud::DocumentSnapshot &document)
{
    return {{QStringLiteral("path"), document.path().toString()},
            {QStringLiteral("fields"), encodeFields(document.data())}};
}

cloud::DocumentSnapshot decodeDocument(const QJsonObject &json)
{
    // The JSON has no flag for existence, so it is fixed to true here: this form is for documents
    // that exist.
    return cloud::DocumentSnapshot(cloud::DocumentPath::parse(json.value(QStringLiteral("path")).toString()),
                                   true, decodeFields(json.value(QStringLiteral("fields")).toObject()));
}

QString describeQuery(const cloud::Query &query)
{
    return query.debugString();
}

QString describeWrites(const cloud::WriteBatch &batch)
{
    // Indexed by Write::Kind, so the order must follow its enumerators. The two flags are tested
    // first, because a create or a merge has the kind Set and would otherwise read as a plain set.
    static const char *const kinds[] = {"set", "update", "delete"};
    QStringList parts;
    for (const cloud::Write &write : batch.writes()) {
        QString part = QString::fromLatin1(write.mustNotExist ? "create"
                                           : write.merge      ? "merge"
                                                              : kinds[int(write.kind)]) +
                       QLatin1Char(' ') + write.path.toString();
        // Field names are listed without their values, as in "update students/a {age,status}". A
        // delete ends after its path.
        if (write.kind != cloud::Write::Kind::Delete)
            part += QStringLiteral(" {") + QStringList(write.data.keys()).join(QLatin1Char(',')) +
                    QLatin1Char('}');
        parts.append(part);
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace orvella::test::requests
