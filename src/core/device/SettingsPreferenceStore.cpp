/*
 * Forwards preference operations to one QSettings object, which the chosen constructor ties to the
 * platform's native store or to an INI file.
 */
#include "SettingsPreferenceStore.h"

namespace orvella::core {

SettingsPreferenceStore::SettingsPreferenceStore()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Orvella"), QStringLiteral("Orvella")))
{
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

SettingsPreferenceStore::~SettingsPreferenceStore() = default;

QVariant SettingsPreferenceStore::value(const QString &key) const
{
    // A key that was never set gives an invalid QVariant.
    return m_settings->value(key);
}

void SettingsPreferenceStore::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

void SettingsPreferenceStore::remove(const QString &key)
{
    // QSettings removes child keys too: removing "a" also takes "a/b".
    m_settings->remove(key);
}

bool SettingsPreferenceStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

} // namespace orvella::core
