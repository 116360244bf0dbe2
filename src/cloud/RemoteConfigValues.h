#pragma once

#include "Timestamp.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <optional>

namespace orvella::cloud {

// The values every remote configuration keeps: the active ones as text, over the defaults, read
// as the asked type the way Firebase reads them (unknown or unreadable: empty, false, 0); and when
// they were last fetched, for the minimum fetch interval.
class RemoteConfigValues {
public:
    void setDefaults(const QVariantMap &defaults);
    // Makes `values` the active ones; true when they differ from those before.
    bool activate(QHash<QString, QString> values);

    QString getString(const QString &key) const;
    bool getBool(const QString &key) const;
    qint64 getInt(const QString &key) const;
    double getDouble(const QString &key) const;

    // A fetch at `now` is throttled: the last one is less than `interval` ago, and the values it
    // fetched are active already.
    bool fetchedWithin(const Timestamp &now, std::chrono::milliseconds interval) const;
    void fetched(const Timestamp &at) { m_lastFetch = at; }

private:
    std::optional<QString> value(const QString &key) const;

    QHash<QString, QString> m_defaults;
    QHash<QString, QString> m_active;
    std::optional<Timestamp> m_lastFetch;
};

} // namespace orvella::cloud
