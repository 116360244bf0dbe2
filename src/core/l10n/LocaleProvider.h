#pragma once

#include "AppLocalizations.h"

#include <QObject>
#include <QString>

namespace orvella::core {

class PreferenceStore;

// The current language of the whole application. Reads the stored choice once, right after
// creation (asynchronously, like a platform preference read); every view listens to
// localeChanged() and redraws its texts.
class LocaleProvider : public QObject {
    Q_OBJECT
public:
    // `preferences` must outlive the provider.
    explicit LocaleProvider(PreferenceStore &preferences, QObject *parent = nullptr);

    // The language code, empty until the stored choice has been read.
    QString locale() const { return m_locale; }
    bool isLoaded() const { return !m_locale.isEmpty(); }
    // Does nothing for the current locale; otherwise stores the choice and notifies.
    void setLocale(const QString &languageCode);

    // The localisation in effect; before the stored choice is read, the system's language when
    // it is one of ours, else English.
    AppLocalizations localizations() const;
    QString text(const LocalizedText &text) const { return localizations().text(text); }

Q_SIGNALS:
    void localeChanged();

private:
    void loadStored();

    PreferenceStore *m_preferences;
    QString m_locale;
};

} // namespace orvella::core
