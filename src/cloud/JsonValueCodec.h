#pragma once

#include "cloud/Value.h"

#include <QJsonObject>

namespace orvella::cloud {

// Firestore's JSON encoding of field values, as its REST API speaks it: integers travel as
// strings (JSON numbers lose precision past 2^53), NaN and the infinities as "NaN"/"Infinity",
// timestamps as RFC 3339 text, bytes as base64.
class JsonValueCodec {
public:
    // Throws invalid-argument for a write sentinel: those travel as transforms and masks instead.
    static QJsonObject encode(const Value &value);
    static QJsonObject encodeFields(const ValueMap &fields);

    // Throws internal on JSON that is not a Firestore value: it means a server we do not understand.
    static Value decode(const QJsonObject &json);
    static ValueMap decodeFields(const QJsonObject &fields);
};

} // namespace orvella::cloud
