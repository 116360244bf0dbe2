/*
 * Answers typed reads from two text tables, where an active value hides the default of the same
 * key. The typed getters parse on each call: value() picks the text and they convert it, falling
 * back to a neutral result. activate() and fetched() are separate calls, so activating values does
 * not move the fetch time that fetchedWithin() measures from.
 */
#include "RemoteConfigValues.h"

#include <QStringList>

namespace orvella::cloud {

void RemoteConfigValues::setDefaults(const QVariantMap &defaults)
{
    m_defaults.clear();
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        const QVariant &v = it.value();
        // Bools become "true" or "false", spellings that getBool understands, so defaults and
        // fetched values share one parser.
        m_defaults.insert(it.key(), v.typeId() == QMetaType::Bool
                                        ? (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                        : v.toString());
    }
}

bool RemoteConfigValues::activate(QHash<QString, QString> values)
{
    // Compared before the move, which overwrites the old values.
    const bool changed = values != m_active;
    m_active = std::move(values);
    return changed;
}

std::optional<QString> RemoteConfigValues::value(const QString &key) const
{
    // An unreadable active value still wins: active "abc" over default "5" makes getInt return 0.
    if (const auto it = m_active.constFind(key); it != m_active.cend())
        return *it;
    if (const auto it = m_defaults.constFind(key); it != m_defaults.cend())
        return *it;
    return std::nullopt;
}

QString RemoteConfigValues::getString(const QString &key) const
{
    return value(key).value_or(QString());
}

bool RemoteConfigValues::getBool(const QString &key) const
{
    static const QStringList truthy = {QStringLiteral("1"),   QStringLiteral("true"), QStringLiteral("t"),
                                       QStringLiteral("yes"), QStringLiteral("y"),    QStringLiteral("on")};
    const auto text = value(key);
    return text && truthy.contains(text->trimmed().toLower());
}

qint64 RemoteConfigValues::getInt(const QString &key) const
{
    const auto text = value(key);
    bool ok = false;
    const qint64 number = text ? text->trimmed().toLongLong(&ok) : 0;
    return ok ? number : 0;
}

double RemoteConfigValues::getDouble(const QString &key) const
{
    const auto text = value(key);
    bool ok = false;
    const double number = text ? text->trimmed().toDouble(&ok) : 0.0;
    return ok ? number : 0.0;
}

bool RemoteConfigValues::fetchedWithin(const Timestamp &now, std::chrono::milliseconds interval) const
{
    if (!m_lastFetch)
        return false;
    // Negative when the clock was set back; the fetch is then allowed rather than held up until
    // the clock catches up.
    const qint64 elapsed = now.toMSecsSinceEpoch() - m_lastFetch->toMSecsSinceEpoch();
    return elapsed >= 0 && elapsed < interval.count();
}

} // namespace orvella::cloud
