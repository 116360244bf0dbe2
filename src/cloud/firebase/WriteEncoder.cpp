/*
 * Turns one write into the JSON object that the REST API takes. A delete needs only the document
 * name; otherwise one of three walks over the data fills an EncodedFields with the plain values,
 * the mask paths and the server-timestamp paths. A full set sends no mask, a merge masks the
 * leaves it finds, and an update masks the paths it was given. The final step assembles the
 * message from those results and adds a precondition on the document's existence where the write
 * asks for one.
 */
#include "WriteEncoder.h"

#include "cloud/CloudError.h"
#include "cloud/JsonValueCodec.h"

#include <QJsonArray>
#include <algorithm>

namespace orvella::cloud::firebase {

namespace {

// What a walk collects. A path that is in mask but has no value in fields deletes that field on
// the server, so the two may differ on purpose.
struct EncodedFields {
    ValueMap fields;
    QList<FieldPath> mask;
    QList<FieldPath> serverTimestamps;
};

// `parent` may be the empty path of the document itself.
FieldPath child(const FieldPath &parent, const QString &name)
{
    return FieldPath::fromSegments(parent.segments() + QStringList{name});
}

// Stores value under a nested path, creating the maps on the way. Setting a.b to 1 and then a.c to
// 2 gives {a: {b: 1, c: 2}}: the map at a is read out, extended and put back, so the earlier
// sibling survives. The segments must not be empty.
void setAt(ValueMap &fields, const QStringList &segments, qsizetype index, Value value)
{
    if (index + 1 == segments.size()) {
        fields.insert(segments.at(index), std::move(value));
        return;
    }
    ValueMap inner = fields.value(segments.at(index)).toMap();
    setAt(inner, segments, index + 1, std::move(value));
    fields.insert(segments.at(index), std::move(inner));
}

// A map that held only server timestamps is not written as an empty map: the transforms create it,
// as the official clients send it. A map that was empty to begin with is data.
bool emptiedBySentinels(const Value &original, const Value &stripped)
{
    return original.isMap() && !original.mapPtr()->isEmpty() && stripped.isMap() &&
           stripped.mapPtr()->isEmpty();
}

// The value without its server-timestamp sentinels, whose paths are collected instead.
Value withoutServerTimestamps(const Value &value, const FieldPath &path, QList<FieldPath> &transforms)
{
    // Only maps are searched. Other values, arrays included, go back unchanged.
    const ValueMap *map = value.mapPtr();
    if (!map)
        return value;
    ValueMap result;
    for (auto it = map->cbegin(); it != map->cend(); ++it) {
        if (it.value().type() == Value::Type::ServerTimestamp) {
            transforms.append(child(path, it.key()));
            continue;
        }
        // With an empty path, {a: {t: timestamp}, n: 1} yields {n: 1} and the transform a.t; a is
        // dropped because its inner map came back empty.
        Value inner = withoutServerTimestamps(it.value(), child(path, it.key()), transforms);
        if (!emptiedBySentinels(it.value(), inner))
            result.insert(it.key(), std::move(inner));
    }
    return result;
}

// Descends to the leaves so that only they are masked: {a: {b: 1, c: {}}} masks a.b and a.c but
// not a, and whatever else the server holds under a stays.
void encodeMergeLeaves(const ValueMap &data, const FieldPath &parent, EncodedFields &out)
{
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const FieldPath path = child(parent, it.key());
        const Value &value = it.value();
        if (value.type() == Value::Type::ServerTimestamp) {
            // No mask entry here: the transform alone sets the field.
            out.serverTimestamps.append(path);
        } else if (value.type() == Value::Type::DeleteField) {
            out.mask.append(path);
        } else if (value.isMap() && !value.mapPtr()->isEmpty()) {
            encodeMergeLeaves(*value.mapPtr(), path, out);
        } else {
            // An empty map is a leaf of its own: merging it sets the field to {}.
            out.mask.append(path);
            setAt(out.fields, path.segments(), 0, value);
        }
    }
}

void encodeUpdate(const ValueMap &data, EncodedFields &out)
{
    QList<FieldPath> keys;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        keys.append(FieldPath::parse(it.key()));
    // Sorted by segments, a path is followed directly by the paths under it, so comparing
    // neighbours is enough to find an overlap. For c, a.b and a the order becomes a, a.b, c, and
    // the first pair throws.
    std::sort(keys.begin(), keys.end(),
              [](const FieldPath &a, const FieldPath &b) { return a.segments() < b.segments(); });
    for (qsizetype i = 1; i < keys.size(); ++i)
        if (keys.at(i - 1).isPrefixOf(keys.at(i)))
            throw CloudError::invalidArgument(
                QStringLiteral("Field \"%1\" is given twice in one update (\"%2\").")
                    .arg(keys.at(i - 1).canonical(), keys.at(i).canonical()));

    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const FieldPath path = FieldPath::parse(it.key());
        const Value &value = it.value();
        if (value.type() == Value::Type::ServerTimestamp) {
            out.serverTimestamps.append(path);
            continue;
        }
        // Masked before the value is looked at: a deleted field needs the entry without a value,
        // and for {a: {t: timestamp}} it clears the old a before the transform creates a.t.
        out.mask.append(path);
        if (value.type() == Value::Type::DeleteField)
            continue;
        Value stripped = withoutServerTimestamps(value, path, out.serverTimestamps);
        if (!emptiedBySentinels(value, stripped))
            setAt(out.fields, path.segments(), 0, std::move(stripped));
    }
}

QJsonArray canonicalPaths(const QList<FieldPath> &paths)
{
    QJsonArray result;
    for (const FieldPath &path : paths)
        result.append(path.canonical());
    return result;
}

} // namespace

QJsonObject WriteEncoder::encode(const Write &write, const ResourceNames &names)
{
    const QString name = names.documentName(write.path);
    if (write.kind == Write::Kind::Delete)
        return {{QStringLiteral("delete"), name}};

    EncodedFields encoded;
    const bool masked = write.kind == Write::Kind::Update || write.merge;
    // The kind is tested before merge, so an update is encoded as an update whatever its merge
    // flag says.
    if (write.kind == Write::Kind::Update)
        encodeUpdate(write.data, encoded);
    else if (write.merge)
        encodeMergeLeaves(write.data, FieldPath(), encoded);
    else
        encoded.fields =
            withoutServerTimestamps(Value(write.data), FieldPath(), encoded.serverTimestamps).toMap();

    QJsonObject result{
        {QStringLiteral("update"),
         QJsonObject{{QStringLiteral("name"), name},
                     {QStringLiteral("fields"), JsonValueCodec::encodeFields(encoded.fields)}}}};
    // Even an empty mask must be sent: without one the server replaces the whole document.
    if (masked)
        result.insert(QStringLiteral("updateMask"),
                      QJsonObject{{QStringLiteral("fieldPaths"), canonicalPaths(encoded.mask)}});
    if (!encoded.serverTimestamps.isEmpty()) {
        QJsonArray transforms;
        for (const FieldPath &path : encoded.serverTimestamps)
            transforms.append(
                QJsonObject{{QStringLiteral("fieldPath"), path.canonical()},
                            {QStringLiteral("setToServerValue"), QStringLiteral("REQUEST_TIME")}});
        result.insert(QStringLiteral("updateTransforms"), transforms);
    }
    // For an update exists is true, so it fails on a missing document; for a write that must
    // create the document it is false. Other sets carry no precondition and work either way.
    if (write.kind == Write::Kind::Update || write.mustNotExist)
        result.insert(QStringLiteral("currentDocument"),
                      QJsonObject{{QStringLiteral("exists"), write.kind == Write::Kind::Update}});
    return result;
}

} // namespace orvella::cloud::firebase
