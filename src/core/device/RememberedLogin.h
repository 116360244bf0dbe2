#pragma once

#include "PreferenceStore.h"
#include "SecureCredentialStore.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace orvella::core {

// "Remember me" on the sign-in page: the flag and e-mail go to the preferences, the password only
// to the secure store. Both stores must outlive the calls.
class RememberedLogin {
public:
    struct Remembered {
        QString email;
        std::optional<QString> password; // absent when the secure store has none or is unavailable
    };

    RememberedLogin(PreferenceStore &preferences, SecureCredentialStore &secure)
        : m_preferences(&preferences), m_secure(&secure)
    {
    }

    // Returns whether the password was kept too.
    QCoro::Task<bool> remember(QString email, QString password) const;
    QCoro::Task<> forget() const;
    // Nothing when "remember me" is off.
    QCoro::Task<std::optional<Remembered>> load() const;

private:
    PreferenceStore *m_preferences;
    SecureCredentialStore *m_secure;
};

} // namespace orvella::core
