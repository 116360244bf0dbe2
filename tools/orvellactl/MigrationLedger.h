#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace orvella::tools {

// What a migration into one target has done so far, kept in the data folder it reads from, so that a
// run after an interruption goes on where the last one stopped. Documents and files are remembered
// with a digest of what was sent: one changed since is sent again. Every write to the target is
// idempotent (set, upload to the same path), so a ledger lost or out of date costs repeated work,
// never a duplicate.
class MigrationLedger {
public:
    static QString fileName() { return QStringLiteral("firebase-migration.json"); }

    // Starts afresh when the file is missing, not a ledger, or kept for another target.
    static MigrationLedger load(const QString &dataFolder, const QString &target);
    // Atomically, readable by the owner only. Throws CommandError::failure.
    void save() const;

    bool hasDocument(const QString &path, const QString &digest) const;
    void markDocument(const QString &path, const QString &digest) { m_documents.insert(path, digest); }
    bool hasFile(const QString &path, const QString &digest) const;
    void markFile(const QString &path, const QString &digest) { m_files.insert(path, digest); }
    bool resetSent(const QString &uid) const { return m_resets.contains(uid); }
    void markResetSent(const QString &uid) { m_resets.insert(uid); }

private:
    QString m_fileName;
    QString m_target;
    QHash<QString, QString> m_documents;
    QHash<QString, QString> m_files;
    QSet<QString> m_resets;
};

} // namespace orvella::tools
