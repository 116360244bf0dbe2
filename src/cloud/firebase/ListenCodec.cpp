/*
 * Translates between the Listen stream's protobuf messages and the store's own types. Incoming,
 * decode fills a WatchChange according to the response's case, and document contents pass through
 * decodeFields and decodeValue, which call each other for as deep as maps nest. Outgoing,
 * queryTarget and documentTarget build targets without id or resume token; ListenStream adds those
 * with each request. The functions work from their arguments alone and change no shared state,
 * which matters because ListenStream runs decode on gRPC's threads.
 */
#include "ListenCodec.h"

#include "QueryEncoder.h"
#include "RestError.h"

#include <QJsonDocument>
#include <array>
#include <google/protobuf/util/json_util.h>

namespace orvella::cloud::firebase {

namespace v1 = google::firestore::v1;

namespace {

// For protobuf string fields, which hold UTF-8. Bytes fields such as resume tokens go into a
// QByteArray instead, since a conversion to QString would alter bytes that are not valid UTF-8.
QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

Timestamp timestamp(const google::protobuf::Timestamp &t)
{
    return {t.seconds(), t.nanos()};
}

QList<int> ids(const google::protobuf::RepeatedField<std::int32_t> &field)
{
    return {field.begin(), field.end()};
}

// Protobuf maps iterate in no defined order, so nothing may depend on the sequence of inserts. One
// unreadable value throws out of the whole map: no partly decoded document gets through.
ValueMap decodeFields(const google::protobuf::Map<std::string, v1::Value> &fields)
{
    ValueMap result;
    for (const auto &[name, value] : fields)
        result.insert(text(name), ListenCodec::decodeValue(value));
    return result;
}

WatchChange::TargetState targetState(v1::TargetChange::TargetChangeType type)
{
    switch (type) {
    case v1::TargetChange::ADD:
        return WatchChange::TargetState::Add;
    case v1::TargetChange::REMOVE:
        return WatchChange::TargetState::Remove;
    case v1::TargetChange::CURRENT:
        return WatchChange::TargetState::Current;
    case v1::TargetChange::RESET:
        return WatchChange::TargetState::Reset;
    // Covers NO_CHANGE as well as numbers this build has no name for, which proto3 enums let
    // through. The ids, token and read time that came along are still passed on.
    default:
        return WatchChange::TargetState::NoChange;
    }
}

} // namespace

Value ListenCodec::decodeValue(const v1::Value &value)
{
    switch (value.value_type_case()) {
    case v1::Value::kNullValue:
    // A value with no kind set reads as null too, instead of failing the document.
    case v1::Value::VALUE_TYPE_NOT_SET:
        return {};
    case v1::Value::kBooleanValue:
        return value.boolean_value();
    case v1::Value::kIntegerValue:
        return static_cast<std::int64_t>(value.integer_value());
    case v1::Value::kDoubleValue:
        return value.double_value();
    case v1::Value::kTimestampValue:
        return timestamp(value.timestamp_value());
    case v1::Value::kStringValue:
        return text(value.string_value());
    case v1::Value::kBytesValue:
        return Value::bytes(QByteArray::fromStdString(value.bytes_value()));
    case v1::Value::kArrayValue: {
        ValueArray array;
        array.reserve(value.array_value().values_size());
        for (const v1::Value &element : value.array_value().values())
            array.append(decodeValue(element));
        return array;
    }
    case v1::Value::kMapValue:
        return decodeFields(value.map_value().fields());
    // Written by other clients only; read as the closest value the data model has, as REST reads do.
    case v1::Value::kReferenceValue:
        // The full resource name becomes a plain string, so the result no longer shows that it was
        // a reference.
        return text(value.reference_value());
    case v1::Value::kGeoPointValue:
        return ValueMap{{QStringLiteral("latitude"), value.geo_point_value().latitude()},
                        {QStringLiteral("longitude"), value.geo_point_value().longitude()}};
    default:
        // Thrown from any depth, this ends the decoding of the whole message; ListenStream then
        // cancels the call, because skipping the value would hide a change.
        throw CloudError::internal(
            QStringLiteral("The server sent a value of a kind this client cannot read (%1).")
                .arg(int(value.value_type_case())));
    }
}

WatchChange ListenCodec::decode(const v1::ListenResponse &response, const ResourceNames &names)
{
    WatchChange change;
    switch (response.response_type_case()) {
    case v1::ListenResponse::kTargetChange: {
        const v1::TargetChange &target = response.target_change();
        change.kind = WatchChange::Kind::Target;
        change.targetState = targetState(target.target_change_type());
        change.targetIds = ids(target.target_ids());
        change.resumeToken = QByteArray::fromStdString(target.resume_token());
        // An absent read time leaves the field at its default. Reading it unchecked would yield
        // protobuf's default message, zero seconds, which looks like a real time in 1970.
        if (target.has_read_time())
            change.readTime = timestamp(target.read_time());
        // Code 0 is OK, so a cause carrying it is no error and change.cause stays unset.
        if (target.has_cause() && target.cause().code() != 0)
            change.cause = error(target.cause().code(), text(target.cause().message()));
        break;
    }
    case v1::ListenResponse::kDocumentChange: {
        const v1::DocumentChange &document = response.document_change();
        change.kind = WatchChange::Kind::Document;
        // The true marks a document that exists and so has fields and an update time; the delete
        // and remove cases below pass false and give the path only.
        change.document = DocumentSnapshot(names.documentPath(text(document.document().name())), true,
                                           decodeFields(document.document().fields()),
                                           timestamp(document.document().update_time()));
        // Both lists are needed: one message can report the document as matching some targets and
        // as no longer matching others.
        change.targetIds = ids(document.target_ids());
        change.removedTargetIds = ids(document.removed_target_ids());
        break;
    }
    case v1::ListenResponse::kDocumentDelete:
        change.kind = WatchChange::Kind::Delete;
        change.document =
            DocumentSnapshot(names.documentPath(text(response.document_delete().document())), false);
        change.removedTargetIds = ids(response.document_delete().removed_target_ids());
        break;
    // Filled just like a delete, so only the kind tells the receiver which of the two the server
    // reported.
    case v1::ListenResponse::kDocumentRemove:
        change.kind = WatchChange::Kind::Remove;
        change.document =
            DocumentSnapshot(names.documentPath(text(response.document_remove().document())), false);
        change.removedTargetIds = ids(response.document_remove().removed_target_ids());
        break;
    case v1::ListenResponse::kFilter:
        change.kind = WatchChange::Kind::Filter;
        change.filterTargetId = response.filter().target_id();
        change.filterCount = response.filter().count();
        break;
    default:
        throw CloudError::internal(QStringLiteral("The server sent a Listen message of an unknown kind."));
    }
    return change;
}

// The parent is the documents root plus the query's parent segments: segments "users" and "u1"
// append "/users/u1", while a query without segments keeps the root itself.
v1::Target ListenCodec::queryTarget(const Query &query, const ResourceNames &names)
{
    QString parent = names.documentsRoot();
    for (const QString &segment : QueryEncoder::parentSegments(query))
        parent += QLatin1Char('/') + segment;
    const QJsonObject json{{QStringLiteral("parent"), parent},
                           {QStringLiteral("structuredQuery"), QueryEncoder::structuredQuery(query, names)}};
    v1::Target target;
    // mutable_query() also selects the query case of the target. The parser rejects field names it
    // does not know by default, so a mismatch between the REST encoder's JSON and the protobuf
    // schema surfaces as an error here and no part of the query is silently dropped.
    const auto status = google::protobuf::util::JsonStringToMessage(
        QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString(), target.mutable_query());
    if (!status.ok())
        throw CloudError::internal(QStringLiteral("Could not encode the query %1 for the Listen stream: %2")
                                       .arg(query.debugString(), text(std::string(status.message()))));
    return target;
}

v1::Target ListenCodec::documentTarget(const DocumentPath &path, const ResourceNames &names)
{
    v1::Target target;
    // mutable_documents() selects the documents case of the target, the alternative to a query,
    // here with a single full resource name.
    target.mutable_documents()->add_documents(names.documentName(path).toStdString());
    return target;
}

CloudError ListenCodec::error(int grpcCode, const QString &message)
{
    // Indexed by the numeric gRPC code, so the order is fixed: 7 gives PERMISSION_DENIED, 14
    // UNAVAILABLE, 16 UNAUTHENTICATED.
    static constexpr std::array<const char *, 17> statuses{
        "OK",        "CANCELLED",      "UNKNOWN",           "INVALID_ARGUMENT",   "DEADLINE_EXCEEDED",
        "NOT_FOUND", "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION",
        "ABORTED",   "OUT_OF_RANGE",   "UNIMPLEMENTED",     "INTERNAL",           "UNAVAILABLE",
        "DATA_LOSS", "UNAUTHENTICATED"};
    // Codes 1 to 16 go through the same status mapping as REST errors. 0, negative numbers and 17
    // upwards become Unknown, which also keeps the index inside the table.
    const QString code = grpcCode > 0 && grpcCode < int(statuses.size())
                             ? RestError::codeForStatus(QLatin1StringView(statuses[std::size_t(grpcCode)]))
                             : ErrorCode::Unknown;
    return CloudError(code, message.isEmpty() ? QStringLiteral("The Listen stream failed (%1).").arg(code)
                                              : message);
}

} // namespace orvella::cloud::firebase
