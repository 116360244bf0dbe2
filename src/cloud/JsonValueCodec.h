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

    // Typed values that a person wrote: decoded exactly or refused with invalid-argument naming the
    // place of the bad value (`where`, e.g. "fields.a.b[2]"). References and geo points, which the
    // data model does not use, are refused too, instead of becoming another type.
    static Value decodeInput(const QJsonValue &json, const QString &where);
    static ValueMap decodeInputFields(const QJsonValue &fields, const QString &where);
};

} // namespace orvella::cloud
