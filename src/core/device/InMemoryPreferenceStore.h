#pragma once

#include "PreferenceStore.h"

#include <QVariantMap>

namespace orvella::core {

// Preferences that live as long as the object (tests, first start before any write).
class InMemoryPreferenceStore final : public PreferenceStore {
public:
    QVariant value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }
    bool contains(const QString &key) const override { return m_values.contains(key); }

    const QVariantMap &all() const { return m_values; }

private:
    QVariantMap m_values;
};

} // namespace orvella::core
