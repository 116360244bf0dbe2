/*
 * Checks an object path as a whole, then segment by segment, and returns the segments; the first
 * broken rule throws through refuse.
 */
#include "ObjectPath.h"

#include "cloud/CloudError.h"

namespace orvella::cloud::local {

namespace {

[[noreturn]] void refuse(const QString &why)
{
    throw CloudError::invalidArgument(QStringLiteral("Invalid object path: %1.").arg(why));
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QStringList ObjectPath::segments(const QString &path)
{
    if (path.isEmpty())
        refuse(QStringLiteral("it is empty"));
    // Comes before the conversions to UTF-8, which would replace a lone surrogate and so measure
    // another text.
    if (!QStringView(path).isValidUtf16())
        refuse(QStringLiteral("it is not valid text"));
    if (path.toUtf8().size() > maxBytes)
        refuse(QStringLiteral("it is longer than %1 bytes").arg(maxBytes));
    for (const QChar c : path) {
        if (isControl(c.unicode()))
            refuse(QStringLiteral("it contains a control character"));
        if (c == u'\\')
            refuse(QStringLiteral("it contains a backslash"));
    }
    if (path.startsWith(QLatin1Char('/')))
        refuse(QStringLiteral("it is absolute"));
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // Catches "a//b" as well as a trailing slash, since split keeps empty parts.
        if (part.isEmpty())
            refuse(QStringLiteral("it has an empty segment"));
        if (part == QStringLiteral(".") || part == QStringLiteral(".."))
            refuse(QStringLiteral("it has a \".\" or \"..\" segment"));
        // Counted in UTF-8 bytes, not characters: 128 times "é" makes 256 bytes and is refused.
        if (part.toUtf8().size() > maxSegmentBytes)
            refuse(QStringLiteral("a segment is longer than %1 bytes").arg(maxSegmentBytes));
    }
    return parts;
}

} // namespace orvella::cloud::local
