#pragma once

#include "PreferenceStore.h"

#include <QSettings>
#include <memory>

namespace orvella::core {

// Preferences in QSettings: the platform's native place by default, or an INI file.
class SettingsPreferenceStore final : public PreferenceStore {
public:
    SettingsPreferenceStore();                                // organisation "Orvella", application "Orvella"
    explicit SettingsPreferenceStore(const QString &iniFile); // a file of its own
    ~SettingsPreferenceStore() override;

    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    bool contains(const QString &key) const override;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace orvella::core
