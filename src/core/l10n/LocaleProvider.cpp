/*
 * Keeps the chosen language code, with an empty m_locale meaning "not read yet". The constructor
 * defers the stored read, and both loadStored and setLocale fill m_locale before emitting, so
 * listeners see the new language.
 */
#include "LocaleProvider.h"

#include "core/device/PreferenceStore.h"

#include <QLocale>
#include <QTimer>

namespace orvella::core {

LocaleProvider::LocaleProvider(PreferenceStore &preferences, QObject *parent)
    : QObject(parent), m_preferences(&preferences)
{
    // Runs on a later event loop turn, giving the creator time to connect to localeChanged;
    // destroying the provider first cancels it.
    QTimer::singleShot(0, this, &LocaleProvider::loadStored);
}

void LocaleProvider::loadStored()
{
    if (isLoaded())
        return; // a choice made before the read finished wins
    const QString stored = m_preferences->string(preferenceKey::languageCode);
    m_locale = appLanguageFromCode(stored) ? stored : QStringLiteral("en");
    Q_EMIT localeChanged();
}

void LocaleProvider::setLocale(const QString &languageCode)
{
    const auto language = appLanguageFromCode(languageCode);
    if (!language || languageCode == m_locale)
        return;
    m_locale = languageCode;
    // `core::` is needed because the parameter hides the function of that name.
    m_preferences->setValue(preferenceKey::languageCode, core::languageCode(*language));
    Q_EMIT localeChanged();
}

AppLocalizations LocaleProvider::localizations() const
{
    if (isLoaded())
        return AppLocalizations::load(m_locale);
    // "en_US" is cut to "en".
    const QString system = QLocale::system().name().section(u'_', 0, 0);
    return AppLocalizations::load(appLanguageFromCode(system) ? system : QStringLiteral("en"));
}

} // namespace orvella::core
