/*
 * Translates between language codes, languages and localisation kinds, and derives text, direction
 * and formatting from the kind. load turns a language code into a kind, and the methods of the
 * object answer from that alone. There are four kinds but three languages: both Kurdish kinds
 * share one language and one text column.
 */
#include "AppLocalizations.h"

#include <stdexcept>

namespace orvella::core {

QString languageCode(AppLanguage language)
{
    // English leaves by `break`, so the last return serves it and a value outside the enum alike.
    switch (language) {
    case AppLanguage::Kurdish:
        return QStringLiteral("ku");
    case AppLanguage::Arabic:
        return QStringLiteral("ar");
    case AppLanguage::English:
        break;
    }
    return QStringLiteral("en");
}

std::optional<AppLanguage> appLanguageFromCode(const QString &code)
{
    // The match is exact and case-sensitive: "EN" or "en_US" gives nothing.
    if (code == u"ku")
        return AppLanguage::Kurdish;
    if (code == u"en")
        return AppLanguage::English;
    if (code == u"ar")
        return AppLanguage::Arabic;
    return std::nullopt;
}

const QList<AppLanguage> &supportedLanguages()
{
    static const QList<AppLanguage> languages{AppLanguage::English, AppLanguage::Arabic,
                                              AppLanguage::Kurdish};
    return languages;
}

AppLocalizations AppLocalizations::load(const QString &languageCode, const QString &countryCode)
{
    // The country counts only for Kurdish, and only as exactly "CKB"; "ku" with any other country
    // gives plain Kurdish.
    if (languageCode == u"ku")
        return AppLocalizations(countryCode == u"CKB" ? Kind::KurdishSorani : Kind::Kurdish);
    if (languageCode == u"ar")
        return AppLocalizations(Kind::Arabic);
    if (languageCode == u"en")
        return AppLocalizations(Kind::English);
    throw std::invalid_argument("unsupported locale: " + languageCode.toStdString());
}

AppLanguage AppLocalizations::language() const
{
    switch (m_kind) {
    case Kind::Kurdish:
    case Kind::KurdishSorani:
        return AppLanguage::Kurdish;
    case Kind::Arabic:
        return AppLanguage::Arabic;
    case Kind::English:
        break;
    }
    return AppLanguage::English;
}

QString AppLocalizations::localeName() const
{
    switch (m_kind) {
    case Kind::Kurdish:
        return QStringLiteral("ku");
    case Kind::KurdishSorani:
        return QStringLiteral("ku_CKB");
    case Kind::Arabic:
        return QStringLiteral("ar");
    case Kind::English:
        break;
    }
    return QStringLiteral("en");
}

QString AppLocalizations::formattingLocaleName() const
{
    // Asking language() rather than the kind covers both Kurdish kinds, so "ku_CKB" never reaches
    // QLocale from here.
    return language() == AppLanguage::Kurdish ? QStringLiteral("en_US") : localeName();
}

Qt::LayoutDirection AppLocalizations::layoutDirection() const
{
    // Both Kurdish kinds run right to left, as Arabic does.
    return language() == AppLanguage::English ? Qt::LeftToRight : Qt::RightToLeft;
}

QString AppLocalizations::text(const LocalizedText &text) const
{
    return pickText(text, *this);
}

QString AppLocalizations::isolate(const QString &value) const
{
    // In a right-to-left layout the result is two characters longer than the value, so it is for
    // display and not for comparing or storing.
    if (layoutDirection() != Qt::RightToLeft)
        return value;
    // FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE: the value keeps its own direction inside.
    return QChar(0x2068) + value + QChar(0x2069);
}

QString pickText(const LocalizedText &text, const AppLocalizations &localizations)
{
    // The fallback here is Arabic, while language() and localeName() fall back to English.
    switch (localizations.kind()) {
    case AppLocalizations::Kind::Kurdish:
    case AppLocalizations::Kind::KurdishSorani:
        return QString::fromUtf8(text.ku);
    case AppLocalizations::Kind::English:
        return QString::fromUtf8(text.en);
    case AppLocalizations::Kind::Arabic:
        break;
    }
    return QString::fromUtf8(text.ar);
}

} // namespace orvella::core
