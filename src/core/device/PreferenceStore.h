/*
 * Defines the interface for key-value preferences together with the key names its users share. The
 * typed readers go through value, so an implementation supplies only the storage operations.
 */
#pragma once

#include <QString>
#include <QVariant>

namespace orvella::core {

namespace preferenceKey {
// These strings are the stored keys: changing one leaves values already saved under it unread.
inline const QString languageCode = QStringLiteral("languageCode");
inline const QString rememberMe = QStringLiteral("remember_me");
inline const QString rememberedEmail = QStringLiteral("remembered_email");
} // namespace preferenceKey

// This device's non-secret preferences. Never put a password here: see SecureCredentialStore.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual bool contains(const QString &key) const = 0;

    // An invalid QVariant reads as an empty string here and as false in flag.
    QString string(const QString &key) const { return value(key).toString(); }
    bool flag(const QString &key) const { return value(key).toBool(); }
};

} // namespace orvella::core
