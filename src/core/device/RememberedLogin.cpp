/*
 * Splits a remembered login over two stores: the flag and e-mail are set synchronously, the
 * password goes through an awaited call. Saving and forgetting change the preferences before that
 * wait, so those changes stand even if the secure store then fails.
 */
#include "RememberedLogin.h"

namespace orvella::core {

QCoro::Task<bool> RememberedLogin::remember(QString email, QString password) const
{
    // The store pointers are copied to locals so that nothing reads this object after a wait.
    PreferenceStore *const preferences = m_preferences;
    SecureCredentialStore *const secure = m_secure;
    preferences->setValue(preferenceKey::rememberMe, true);
    preferences->setValue(preferenceKey::rememberedEmail, email);
    const QString key = secureKey::rememberedPassword;
    co_return co_await secure->write(key, std::move(password));
}

QCoro::Task<> RememberedLogin::forget() const
{
    PreferenceStore *const preferences = m_preferences;
    SecureCredentialStore *const secure = m_secure;
    preferences->setValue(preferenceKey::rememberMe, false);
    preferences->remove(preferenceKey::rememberedEmail);
    const QString key = secureKey::rememberedPassword;
    co_await secure->remove(key);
}

QCoro::Task<std::optional<RememberedLogin::Remembered>> RememberedLogin::load() const
{
    PreferenceStore *const preferences = m_preferences;
    SecureCredentialStore *const secure = m_secure;
    // With the flag off, the secure store is not even asked.
    if (!preferences->flag(preferenceKey::rememberMe))
        co_return std::nullopt;
    Remembered remembered{preferences->string(preferenceKey::rememberedEmail), std::nullopt};
    const QString key = secureKey::rememberedPassword;
    remembered.password = co_await secure->read(key);
    co_return remembered;
}

} // namespace orvella::core
