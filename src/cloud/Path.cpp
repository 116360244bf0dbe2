/*
 * Builds and checks the paths that address collections, documents and fields, and makes random
 * document ids. Slash-separated text is split and then takes the same route as a ready-made
 * segment list, where the count decides the kind: odd for a collection, even for a document.
 * Stepping down by an id or up to a parent builds the new path through that route too, so it meets
 * the same rules. Field paths have a dotted syntax with quoting, which parse() reads and
 * canonical() writes.
 */
#include "Path.h"

#include "CloudError.h"
#include "Value.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace orvella::cloud {

namespace {

void validateSegment(const QString &segment, const QString &path)
{
    // An empty segment has no text to show, so this message quotes the whole path instead.
    if (segment.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("Path \"%1\" has an empty segment.").arg(path));
    if (segment.contains(QLatin1Char('/')))
        throw CloudError::invalidArgument(QStringLiteral("Path segment \"%1\" contains '/'.").arg(segment));
    if (segment == QStringLiteral(".") || segment == QStringLiteral(".."))
        throw CloudError::invalidArgument(QStringLiteral("Path segment \"%1\" is not allowed.").arg(segment));
    // The length test asks for at least one character between the two pairs of underscores:
    // "__a__" is refused, while "____" passes.
    if (segment.size() > 4 && segment.startsWith(QStringLiteral("__")) &&
        segment.endsWith(QStringLiteral("__")))
        throw CloudError::invalidArgument(QStringLiteral("Path segment \"%1\" is reserved.").arg(segment));
    // The limit counts UTF-8 bytes, not characters, so 750 letters of two bytes each just fit. A
    // negative length stands for a lone surrogate and has to be caught first, because it would
    // pass the upper limit.
    const qsizetype bytes = utf8Length(segment);
    if (bytes < 0)
        throw CloudError::invalidArgument(
            QStringLiteral("Path segment is not valid Unicode (it holds a lone surrogate)."));
    if (bytes > 1500)
        throw CloudError::invalidArgument(QStringLiteral("Path segment is longer than 1500 bytes."));
}

QStringList splitPath(const QString &path)
{
    if (path.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("Path is empty."));
    // split() keeps empty parts, so "a//b", "/a" and "a/" each yield an empty segment and are
    // refused.
    QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &s : segments)
        validateSegment(s, path);
    return segments;
}

} // namespace

CollectionPath CollectionPath::parse(const QString &path)
{
    return fromSegments(splitPath(path));
}

CollectionPath CollectionPath::fromSegments(QStringList segments)
{
    const QString joined = segments.join(QLatin1Char('/'));
    if (segments.isEmpty() || segments.size() % 2 != 1)
        throw CloudError::invalidArgument(
            QStringLiteral("\"%1\" is not a collection path (it needs an odd number of segments).")
                .arg(joined));
    // Lists can arrive here without passing splitPath(). A segment "a/b" would count as one here
    // but read as two once joined, so the segments are checked again.
    for (const QString &s : segments)
        validateSegment(s, joined);
    CollectionPath p;
    p.m_segments = std::move(segments);
    return p;
}

DocumentPath CollectionPath::document(const QString &id) const
{
    if (!isValid())
        throw CloudError::invalidArgument(QStringLiteral("Collection path is empty."));
    return DocumentPath::fromSegments(m_segments + QStringList{id});
}

DocumentPath CollectionPath::parentDocument() const
{
    // A top-level collection has no parent document and gives an empty, invalid path instead of an
    // exception. "students/abc/transactions" loses its last segment and gives "students/abc".
    if (m_segments.size() < 3)
        return {};
    return DocumentPath::fromSegments(m_segments.mid(0, m_segments.size() - 1));
}

DocumentPath DocumentPath::parse(const QString &path)
{
    return fromSegments(splitPath(path));
}

DocumentPath DocumentPath::fromSegments(QStringList segments)
{
    const QString joined = segments.join(QLatin1Char('/'));
    if (segments.isEmpty() || segments.size() % 2 != 0)
        throw CloudError::invalidArgument(
            QStringLiteral("\"%1\" is not a document path (it needs an even number of segments).")
                .arg(joined));
    for (const QString &s : segments)
        validateSegment(s, joined);
    DocumentPath p;
    p.m_segments = std::move(segments);
    return p;
}

CollectionPath DocumentPath::collection(const QString &id) const
{
    // An empty path plus one id would be a single segment, which is odd and would pass as a
    // top-level collection, so it is refused before the append.
    if (!isValid())
        throw CloudError::invalidArgument(QStringLiteral("Document path is empty."));
    return CollectionPath::fromSegments(m_segments + QStringList{id});
}

CollectionPath DocumentPath::parent() const
{
    // Dropping one segment from an even count leaves an odd one, as a collection needs. An empty
    // path has nothing to drop and ends in invalid-argument.
    return CollectionPath::fromSegments(m_segments.mid(0, m_segments.size() - 1));
}

bool operator<(const DocumentPath &a, const DocumentPath &b)
{
    // Segment by segment, as Firestore orders document names.
    const qsizetype n = std::min(a.m_segments.size(), b.m_segments.size());
    // Comparing the joined text would put "a-b/x" before "a/x", because "-" sorts below "/". By
    // segments, "a" comes before "a-b".
    for (qsizetype i = 0; i < n; ++i) {
        const int c = compareUtf8(a.m_segments[i], b.m_segments[i]);
        if (c != 0)
            return c < 0;
    }
    // All shared segments are equal here, so a document sorts before those nested beneath it.
    return a.m_segments.size() < b.m_segments.size();
}

FieldPath FieldPath::parse(const QString &dotted)
{
    if (dotted.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("Field path is empty."));
    if (dotted == QStringLiteral("__name__"))
        return documentId();
    QStringList segments;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < dotted.size(); ++i) {
        const QChar c = dotted.at(i);
        if (quoted) {
            // Inside quotes a backslash makes the next character literal, which lets a name hold a
            // backtick. A backslash at the very end is kept as text, and the quote is then
            // reported as unclosed.
            if (c == QLatin1Char('\\') && i + 1 < dotted.size())
                current += dotted.at(++i);
            else if (c == QLatin1Char('`'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char('`')) {
            // Quotes only switch the mode and are not stored. A dot between them belongs to the
            // name, so a, a dot and a quoted b.c give the two segments "a" and "b.c".
            quoted = true;
        } else if (c == QLatin1Char('.')) {
            segments << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (quoted)
        throw CloudError::invalidArgument(
            QStringLiteral("Field path \"%1\" has an unclosed quote.").arg(dotted));
    // No dot follows the last segment, so it is added here. "a..b" and "a." leave an empty name,
    // which fromSegments() refuses.
    segments << current;
    return fromSegments(std::move(segments));
}

FieldPath FieldPath::fromSegments(QStringList segments)
{
    if (segments.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("Field path is empty."));
    for (const QString &s : segments)
        if (s.isEmpty())
            throw CloudError::invalidArgument(QStringLiteral("Field path \"%1\" has an empty field name.")
                                                  .arg(segments.join(QLatin1Char('.'))));
    FieldPath p;
    p.m_segments = std::move(segments);
    return p;
}

FieldPath FieldPath::documentId()
{
    FieldPath p;
    p.m_segments = QStringList{QStringLiteral("__name__")};
    return p;
}

bool FieldPath::isDocumentId() const
{
    // Only the whole path counts: "a.__name__" has two segments and is an ordinary nested field.
    return m_segments.size() == 1 && m_segments.first() == QStringLiteral("__name__");
}

QString FieldPath::canonical() const
{
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    QStringList parts;
    for (const QString &s : m_segments) {
        if (simple.match(s).hasMatch()) {
            parts << s;
        } else {
            QString escaped = s;
            // Backslashes are doubled before backticks are escaped. In the other order, the
            // backslash added for a backtick would itself be doubled, and parse() would end the
            // quote too early.
            escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('`'), QStringLiteral("\\`"));
            parts << QLatin1Char('`') + escaped + QLatin1Char('`');
        }
    }
    return parts.join(QLatin1Char('.'));
}

// Compares whole segments, so "a" is a prefix of "a.b" but not of "ab". A path is a prefix of
// itself, and an empty path is a prefix of any other.
bool FieldPath::isPrefixOf(const FieldPath &other) const
{
    if (m_segments.size() > other.m_segments.size())
        return false;
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        if (m_segments[i] != other.m_segments[i])
            return false;
    return true;
}

QString generateDocumentId()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // QRandomGenerator::system() draws from the operating system's cryptographic source.
    // 62 * 4 = 248: bytes above that are rejected so that every character is equally likely.
    QString id;
    id.reserve(20);
    while (id.size() < 20) {
        const quint32 word = QRandomGenerator::system()->generate();
        // Each random word supplies up to four candidate bytes. The length is tested here as well,
        // because the id can fill up in the middle of a word.
        for (int shift = 0; shift < 32 && id.size() < 20; shift += 8) {
            const quint32 byte = (word >> shift) & 0xFFu;
            if (byte < 248)
                id += QLatin1Char(alphabet[byte % 62]);
        }
    }
    return id;
}

} // namespace orvella::cloud
