#pragma once

#include "LocalizedText.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace orvella::core {

enum class AppLanguage { Kurdish, English, Arabic };

// "ku", "en", "ar".
QString languageCode(AppLanguage language);
std::optional<AppLanguage> appLanguageFromCode(const QString &code);
// In the order the application offers them: en, ar, ku.
const QList<AppLanguage> &supportedLanguages();

// The localisation in effect: which column of the text table a view shows, and how it formats
// dates and numbers.
class AppLocalizations {
public:
    enum class Kind { Kurdish, KurdishSorani, English, Arabic };

    // `countryCode` "CKB" with Kurdish gives the Sorani variant. Any other language is a
    // programming error (the pickers offer only the three): std::invalid_argument.
    static AppLocalizations load(const QString &languageCode, const QString &countryCode = {});

    Kind kind() const { return m_kind; }
    AppLanguage language() const;
    QString localeName() const; // ku, ku_CKB, en or ar
    // Kurdish has no formatting data of its own: it formats as en_US.
    QString formattingLocaleName() const;
    QLocale formattingLocale() const { return QLocale(formattingLocaleName()); }
    Qt::LayoutDirection layoutDirection() const;

    QString text(const LocalizedText &text) const;
    // A value set into a right-to-left sentence (a name, a class, an e-mail) is isolated, so that
    // its own direction does not carry the sentence's quotes and punctuation off with it.
    QString isolate(const QString &value) const;

    friend bool operator==(const AppLocalizations &, const AppLocalizations &) = default;

private:
    explicit AppLocalizations(Kind kind) : m_kind(kind) {}
    Kind m_kind;
};

// Kurdish text for either Kurdish kind, English for English, Arabic for any other kind.
QString pickText(const LocalizedText &text, const AppLocalizations &localizations);

} // namespace orvella::core
