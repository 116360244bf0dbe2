#pragma once

#include <QString>
#include <QStringList>

namespace orvella::cloud {

class DocumentPath;

// A collection or subcollection: an odd number of segments ("students", "students/abc/transactions").
// Construction validates and throws CloudError invalid-argument on a bad path.
class CollectionPath {
public:
    CollectionPath() = default;
    static CollectionPath parse(const QString &path);
    static CollectionPath fromSegments(QStringList segments);

    DocumentPath document(const QString &id) const;
    const QStringList &segments() const { return m_segments; }
    QString id() const { return m_segments.isEmpty() ? QString() : m_segments.last(); }
    bool isTopLevel() const { return m_segments.size() == 1; }
    DocumentPath parentDocument() const; // only for subcollections
    QString toString() const { return m_segments.join(QLatin1Char('/')); }
    bool isValid() const { return !m_segments.isEmpty(); }

    friend bool operator==(const CollectionPath &, const CollectionPath &) = default;

private:
    QStringList m_segments;
};

// A document: an even number of segments ("students/abc").
class DocumentPath {
public:
    DocumentPath() = default;
    static DocumentPath parse(const QString &path);
    static DocumentPath fromSegments(QStringList segments);

    CollectionPath collection(const QString &id) const;
    CollectionPath parent() const;
    const QStringList &segments() const { return m_segments; }
    QString id() const { return m_segments.isEmpty() ? QString() : m_segments.last(); }
    QString toString() const { return m_segments.join(QLatin1Char('/')); }
    bool isValid() const { return !m_segments.isEmpty(); }

    friend bool operator==(const DocumentPath &, const DocumentPath &) = default;
    friend bool operator<(const DocumentPath &a, const DocumentPath &b);

private:
    QStringList m_segments;
};

// A field inside a document; "a.b" names field b of map a. Segments that are not plain
// identifiers are quoted with backticks in the canonical form (Firestore's field-path syntax).
class FieldPath {
public:
    FieldPath() = default;
    static FieldPath parse(const QString &dotted);       // throws invalid-argument
    static FieldPath fromSegments(QStringList segments); // throws invalid-argument
    static FieldPath documentId();                       // "__name__"

    const QStringList &segments() const { return m_segments; }
    bool isDocumentId() const;
    QString canonical() const;
    bool isPrefixOf(const FieldPath &other) const;

    friend bool operator==(const FieldPath &, const FieldPath &) = default;
    friend bool operator<(const FieldPath &a, const FieldPath &b) { return a.canonical() < b.canonical(); }

private:
    QStringList m_segments;
};

// A new random document id: 20 characters of A-Z, a-z, 0-9 from a cryptographic source.
QString generateDocumentId();

} // namespace orvella::cloud
