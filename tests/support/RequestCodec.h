#pragma once

// The JSON form of the application's requests, as the recording store writes them and the replay
// on the emulator reads them back: values (the write sentinels included), queries, batches and
// documents.

#include "cloud/Query.h"
#include "cloud/Snapshot.h"
#include "cloud/WriteBatch.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvella::test::requests {

QJsonObject encodeValue(const cloud::Value &value);
QJsonObject encodeFields(const cloud::ValueMap &fields);
cloud::Value decodeValue(const QJsonObject &json);
cloud::ValueMap decodeFields(const QJsonObject &json);

QJsonObject encodeQuery(const cloud::Query &query);
cloud::Query decodeQuery(const QJsonObject &json);

QJsonArray encodeWrites(const cloud::WriteBatch &batch);
cloud::WriteBatch decodeWrites(const QJsonArray &json);

// A document that exists: {"path": ..., "fields": {...}}.
QJsonObject encodeDocument(const cloud::DocumentSnapshot &document);
cloud::DocumentSnapshot decodeDocument(const QJsonObject &json);

// One line for a person: the operation, its path and what narrows it.
QString describeQuery(const cloud::Query &query);
QString describeWrites(const cloud::WriteBatch &batch);

} // namespace orvella::test::requests
