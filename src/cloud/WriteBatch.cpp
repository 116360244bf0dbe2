#include "WriteBatch.h"

#include "CloudError.h"

namespace orvella::cloud {

WriteBatch &WriteBatch::set(const DocumentPath &path, ValueMap data, bool merge)
{
    m_writes.append(Write{Write::Kind::Set, path, std::move(data), merge, false});
    return *this;
}

WriteBatch &WriteBatch::create(const DocumentPath &path, ValueMap data)
{
    m_writes.append(Write{Write::Kind::Set, path, std::move(data), false, true});
    return *this;
}

WriteBatch &WriteBatch::update(const DocumentPath &path, ValueMap fields)
{
    m_writes.append(Write{Write::Kind::Update, path, std::move(fields), false, false});
    return *this;
}

WriteBatch &WriteBatch::remove(const DocumentPath &path)
{
    m_writes.append(Write{Write::Kind::Delete, path, {}, false, false});
    return *this;
}

namespace {

bool isReservedFieldName(const QString &name)
{
    return name.size() >= 4 && name.startsWith(QStringLiteral("__")) && name.endsWith(QStringLiteral("__"));
}

void validateFieldName(const QString &name, const QString &where)
{
    if (name.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("Empty field name in \"%1\".").arg(where));
    if (isReservedFieldName(name))
        throw CloudError::invalidArgument(
            QStringLiteral("Field name \"%1\" is reserved (in \"%2\").").arg(name, where));
}

void validateValue(const Value &value, bool insideArray, bool deleteAllowed, const QString &where)
{
    if (value.type() == Value::Type::DeleteField && (!deleteAllowed || insideArray))
        throw CloudError::invalidArgument(
            QStringLiteral("deleteField() can only be used in update() or a merged set(), not in \"%1\".")
                .arg(where));
    if (value.type() == Value::Type::ServerTimestamp && insideArray)
        throw CloudError::invalidArgument(
            QStringLiteral("serverTimestamp() cannot be used inside an array (\"%1\").").arg(where));
    if (const auto *array = value.arrayPtr()) {
        for (const Value &element : *array) {
            if (element.isArray())
                throw CloudError::invalidArgument(
                    QStringLiteral("Nested arrays are not supported (\"%1\").").arg(where));
            validateValue(element, true, false, where);
        }
    }
    if (const auto *map = value.mapPtr()) {
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            validateFieldName(it.key(), where);
            validateValue(it.value(), insideArray, deleteAllowed && !insideArray, where);
        }
    }
}

} // namespace

void WriteBatch::validate() const
{
    for (const Write &w : m_writes) {
        if (!w.path.isValid())
            throw CloudError::invalidArgument(QStringLiteral("A write has no document path."));
        const QString where = w.path.toString();
        for (auto it = w.data.cbegin(); it != w.data.cend(); ++it) {
            if (w.kind == Write::Kind::Update) {
                const FieldPath path = FieldPath::parse(it.key());
                for (const QString &segment : path.segments())
                    validateFieldName(segment, where);
            } else {
                validateFieldName(it.key(), where);
            }
            // An update may delete whole fields only; a merged set may delete at any depth.
            if (w.kind == Write::Kind::Update && it.value().isMap())
                validateValue(it.value(), false, false, where);
            else
                validateValue(it.value(), false, w.kind == Write::Kind::Update || w.merge, where);
        }
    }
}

} // namespace orvella::cloud
