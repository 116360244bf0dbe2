/*
 * Normalises an e-mail address by trimming and lower-casing it, then accepts it only if the part
 * before the single @ and the domain after it pass their character, dot and length checks.
 */
#include "EmailAddress.h"

#include <QStringList>

namespace orvella::cloud::local {

namespace {

bool isAtext(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return true;
    // Capitals are missing from both character tests because the text is lower-cased before it
    // gets here.
    return QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(QChar(c));
}

bool isDotAtom(QStringView text, bool (*allowed)(char16_t))
{
    if (text.isEmpty() || text.startsWith(u'.') || text.endsWith(u'.') || text.contains(u".."))
        return false;
    for (const QChar c : text) {
        if (c != u'.' && !allowed(c.unicode()))
            return false;
    }
    return true;
}

bool isLabelChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
}

bool isDomain(QStringView domain)
{
    if (!isDotAtom(domain, isLabelChar) || !domain.contains(u'.') || domain.size() > 253)
        return false;
    // The empty labels of "a..b" were already refused by isDotAtom.
    for (const QStringView label : domain.split(u'.')) {
        if (label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> normalizedEmail(const QString &email)
{
    const QString text = email.trimmed().toLower();
    if (text.size() > 254)
        return std::nullopt;
    const qsizetype at = text.indexOf(u'@');
    // Refuses a missing @ (-1), an empty local part (0), one longer than 64 characters, and a
    // second @.
    if (at <= 0 || at > 64 || text.indexOf(u'@', at + 1) >= 0)
        return std::nullopt;
    if (!isDotAtom(QStringView(text).left(at), isAtext) || !isDomain(QStringView(text).mid(at + 1)))
        return std::nullopt;
    return text;
}

} // namespace orvella::cloud::local
