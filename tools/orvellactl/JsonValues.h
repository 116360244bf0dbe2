#pragma once

#include "cloud/Snapshot.h"
#include "cloud/Value.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace orvella::tools {

// The tool's JSON: plain JSON (an integral number is an integer, any other a double; objects are
// maps) plus two tags for what JSON lacks, {"$timestamp": "RFC 3339"}
// and {"$bytes": "base64"}; or, when `typed`, Firestore's typed encoding (JsonValueCodec).
// Readers throw CommandError::usage with a message that names `what`.
class JsonValues {
public:
    explicit JsonValues(bool typed) : m_typed(typed) {}

    cloud::Value parseValue(const QString &text, const QString &what) const;
    cloud::ValueMap parseFields(const QString &text, const QString &what) const;

    QJsonValue encode(const cloud::Value &value) const;
    QJsonObject encodeFields(const cloud::ValueMap &fields) const;
    // {"path": ..., "data": ...}, one line.
    QByteArray documentLine(const cloud::DocumentSnapshot &document) const;

    static cloud::Value fromPlain(const QJsonValue &json, const QString &where);
    static QJsonValue toPlain(const cloud::Value &value);

private:
    bool m_typed;
};

} // namespace orvella::tools
