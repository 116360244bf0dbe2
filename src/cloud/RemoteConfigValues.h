#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace orvella::cloud {

// The values every remote configuration keeps: the active ones as text, over the defaults, read
// as the asked type the way Firebase reads them (unknown or unreadable: empty, false, 0).
class RemoteConfigValues {
public:
    void setDefaults(const QVariantMap &defaults);
    // Makes `values` the active ones; true when they differ from those before.
    bool activate(QHash<QString, QString> values);

    QString getString(const QString &key) const;
    bool getBool(const QString &key) const;
    qint64 getInt(const QString &key) const;
    double getDouble(const QString &key) const;

private:
    std::optional<QString> value(const QString &key) const;

    QHash<QString, QString> m_defaults;
    QHash<QString, QString> m_active;
};

} // namespace orvella::cloud
