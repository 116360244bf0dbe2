/*
 * Keeps a migration's progress as one JSON object: the target, two maps from path to digest, and
 * the users whose password reset was sent. Loading fills the maps in memory, the mark methods in
 * the header change only that memory, and nothing reaches the disk until save() rewrites the whole
 * file. A caller that marks without saving afterwards repeats that work in its next run.
 */
#include "MigrationLedger.h"

#include "CommandError.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace orvella::tools {

namespace {

const QString targetKey = QStringLiteral("target");
const QString documentsKey = QStringLiteral("documents");
const QString filesKey = QStringLiteral("files");
const QString resetsKey = QStringLiteral("passwordResetsSent");

QHash<QString, QString> digests(const QJsonObject &object)
{
    QHash<QString, QString> out;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

QJsonObject toObject(const QHash<QString, QString> &digests)
{
    QJsonObject out;
    for (auto it = digests.constBegin(); it != digests.constEnd(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

} // namespace

MigrationLedger MigrationLedger::load(const QString &dataFolder, const QString &target)
{
    MigrationLedger ledger;
    ledger.m_fileName = QDir(dataFolder).filePath(fileName());
    ledger.m_target = target;
    QFile file(ledger.m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return ledger;
    // Text that is not a JSON object gives an empty root, so its target reads as an empty string
    // and the next test treats it like a ledger for another target.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // The ledger returned here already carries the new target, so its first save() replaces the
    // other target's progress.
    if (root.value(targetKey).toString() != target)
        return ledger;
    ledger.m_documents = digests(root.value(documentsKey).toObject());
    ledger.m_files = digests(root.value(filesKey).toObject());
    for (const QJsonValue &uid : root.value(resetsKey).toArray())
        ledger.m_resets.insert(uid.toString());
    return ledger;
}

void MigrationLedger::save() const
{
    QJsonArray resets;
    for (const QString &uid : m_resets)
        resets.append(uid);
    const QJsonObject root{{targetKey, m_target},
                           {documentsKey, toObject(m_documents)},
                           {filesKey, toObject(m_files)},
                           {resetsKey, resets}};
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Compact);
    QSaveFile file(m_fileName);
    // The order matters: permissions are narrowed before any content is written, and commit() puts
    // the new file in place only after a full write, so a failure on the way leaves the previous
    // ledger as it was.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text) != text.size() || !file.commit())
        throw CommandError::failure(
            QStringLiteral("Cannot keep the migration's progress in %1: %2. What was copied stays copied; "
                           "a new run copies it again.")
                .arg(m_fileName, file.errorString()));
}

bool MigrationLedger::hasDocument(const QString &path, const QString &digest) const
{
    // An unknown path and a changed digest both answer false, so either is sent again.
    const auto it = m_documents.constFind(path);
    return it != m_documents.cend() && *it == digest;
}

bool MigrationLedger::hasFile(const QString &path, const QString &digest) const
{
    const auto it = m_files.constFind(path);
    return it != m_files.cend() && *it == digest;
}

} // namespace orvella::tools
