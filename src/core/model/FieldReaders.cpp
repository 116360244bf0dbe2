/*
 * Converts between loosely typed document fields and the optional members of the records. Readers
 * treat a value of the wrong type like a missing one instead of failing, and the writers leave out
 * a key that has no value, so nullopt survives a write and a later read.
 */
#include "FieldReaders.h"

namespace orvella::model {

std::optional<QString> optionalText(const cloud::DocumentSnapshot &document, const QString &field)
{
    const auto found = document.data().constFind(field);
    if (found == document.data().cend() || !found->isString())
        return std::nullopt;
    return found->toString();
}

QStringList textList(const cloud::DocumentSnapshot &document, const QString &field)
{
    QStringList texts;
    // Kept in a local because `array` and `text` point into it.
    const cloud::Value value = document.data().value(field);
    if (const cloud::ValueArray *array = value.arrayPtr()) {
        for (const cloud::Value &element : *array) {
            if (const QString *text = element.stringPtr())
                texts.append(*text);
        }
    }
    return texts;
}

std::optional<cloud::Timestamp> optionalTimestamp(const cloud::DocumentSnapshot &document,
                                                  const QString &field)
{
    // A missing key yields a default Value, which is not a timestamp, so one test covers both
    // cases.
    const cloud::Value value = document.data().value(field);
    if (!value.isTimestamp())
        return std::nullopt;
    return value.toTimestamp();
}

cloud::ValueArray toValueArray(const QStringList &texts)
{
    cloud::ValueArray array;
    array.reserve(texts.size());
    for (const QString &text : texts)
        array.append(cloud::Value(text));
    return array;
}

void putOptional(cloud::ValueMap &fields, const QString &name, const std::optional<QString> &value)
{
    // Tests for presence, not content: an empty string is still written.
    if (value)
        fields.insert(name, cloud::Value(*value));
}

void putOptional(cloud::ValueMap &fields, const QString &name, const std::optional<cloud::Timestamp> &value)
{
    if (value)
        fields.insert(name, cloud::Value(*value));
}

} // namespace orvella::model
