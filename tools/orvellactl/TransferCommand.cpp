/*
 * Moves the document store to and from one JSON file. An export reads the documents, encodes each
 * as a path with its fields, and puts the finished file in place in one step. An import parses and
 * checks such a file in full, then commits one batch that writes its documents and removes those
 * the file lacks. Both directions share the key names and the version number below, so changing
 * one of them changes the file format. In both, the FILE argument is checked before the store is
 * read.
 */
#include "TransferCommand.h"

#include "CollectionNames.h"
#include "CommandError.h"
#include "CommandLine.h"
#include "Console.h"
#include "Session.h"
#include "cloud/CloudError.h"
#include "cloud/JsonValueCodec.h"
#include "cloud/local/LocalDocumentStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

namespace orvella::tools {

using cloud::CloudError;
using cloud::DocumentPath;

namespace {

const QString formatKey = QStringLiteral("format");
const QString formatName = QStringLiteral("orvella-store-export");
const QString versionKey = QStringLiteral("version");
// Import demands exactly this number. Raising it makes readExport() refuse files written under the
// old one, unless reading them is added there.
constexpr int formatVersion = 1;
const QString documentsKey = QStringLiteral("documents");
const QString pathKey = QStringLiteral("path");
const QString fieldsKey = QStringLiteral("fields");

// One checked entry of the export file, with its path parsed and its fields decoded, ready to go
// into the write batch.
struct ImportedDocument {
    DocumentPath path;
    cloud::ValueMap fields;
};

// The whole file is read and checked before the store is opened: a bad file changes nothing.
QList<ImportedDocument> readExport(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError::failure(
            QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw CommandError::usage(
            QStringLiteral("\"%1\" is not valid JSON: %2").arg(fileName, error.errorString()));
    // A file whose top level is an array gives an empty object here, so it fails the format test
    // below and needs no test of its own.
    const QJsonObject root = document.object();
    if (root.value(formatKey).toString() != formatName || !root.value(documentsKey).isArray())
        throw CommandError::usage(QStringLiteral("\"%1\" is not an orvellactl export.").arg(fileName));
    const QJsonValue version = root.value(versionKey);
    // A missing version and one written as the string "1" both stop here, since neither is a JSON
    // number.
    if (!version.isDouble())
        throw CommandError::usage(
            QStringLiteral("\"%1\" has no version number (\"%2\" must be the number %3).")
                .arg(fileName, versionKey)
                .arg(formatVersion));
    // Compared as a double, so that 1.5 is refused like 2 instead of being rounded to a version
    // this code reads. The message then shows the number as the file has it.
    if (version.toDouble() != formatVersion)
        throw CommandError::usage(
            QStringLiteral("\"%1\" is an export of version %2; this tool reads version %3.")
                .arg(fileName, QString::number(version.toDouble()))
                .arg(formatVersion));
    QList<ImportedDocument> documents;
    QSet<QString> seen;
    const QJsonArray entries = root.value(documentsKey).toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // An entry that is not an object reads as an empty one: its path is then the empty string
        // and its fields are undefined, and these go through the same checks as the rest.
        const QJsonObject entry = entries.at(i).toObject();
        const QString path = entry.value(pathKey).toString();
        // Errors of either type leave this block as a usage error that names the file, the entry
        // and its path. The entry number counts from 0, so the second one is reported as "document
        // 1".
        try {
            // The same checks as `docs set`: collections of the data model, fields as a JSON object.
            const DocumentPath documentPath = CollectionNames::document(path);
            ImportedDocument imported{
                documentPath, cloud::JsonValueCodec::decodeInputFields(entry.value(fieldsKey), fieldsKey)};
            // Two entries for one path would leave open which fields are meant, so the file is
            // refused. The throw lands in the handler just below, which adds the file name and
            // position.
            if (seen.contains(path))
                throw CloudError::invalidArgument(QStringLiteral("the document appears twice"));
            seen.insert(path);
            documents.append(std::move(imported));
        } catch (const CloudError &e) {
            throw CommandError::usage(QStringLiteral("\"%1\", document %2 (\"%3\"): %4")
                                          .arg(fileName)
                                          .arg(i)
                                          .arg(path, e.message()));
        } catch (const CommandError &e) {
            throw CommandError::usage(QStringLiteral("\"%1\", document %2 (\"%3\"): %4")
                                          .arg(fileName)
                                          .arg(i)
                                          .arg(path, e.message()));
        }
    }
    return documents;
}

// Where an export may go: a new or regular file outside the data folder. Anything else is refused
// before the store is opened.
QString checkedExportTarget(const QString &fileName, const QString &dataFolder)
{
    const QFileInfo info(fileName);
    // A link is judged by what it points to: that is what would be replaced.
    const QString resolved = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    // A path that does not exist yet passes, since the export will create it. One that exists must
    // be a file after links are followed.
    if (info.exists() && !QFileInfo(resolved).isFile())
        throw CommandError::usage(
            QStringLiteral("\"%1\" is not a regular file (a folder or a device); export writes a new file or "
                           "replaces a regular one.")
                .arg(fileName));
    // The parent is resolved separately because a new file has no canonical path yet, while its
    // folder may be reached through a link that leads into the data folder.
    const QFileInfo parent(QFileInfo(resolved).absolutePath());
    const QString parentPath = parent.exists() ? parent.canonicalFilePath() : parent.absoluteFilePath();
    // canonicalFilePath() is empty for a path that does not exist. With an empty folder, the
    // prefix test below would look for a bare "/" and match absolute Unix paths in general, so a
    // data folder that is not there yet is only tidied.
    const QString folder = QFileInfo::exists(dataFolder) ? QFileInfo(dataFolder).canonicalFilePath()
                                                         : QDir::cleanPath(dataFolder);
    // Equality catches a file directly in the data folder, the prefix one further down. The added
    // slash matters: for the folder /srv/data it refuses /srv/data/sub but lets /srv/data2
    // through.
    if (parentPath == folder || parentPath.startsWith(folder + QLatin1Char('/')))
        throw CommandError::usage(
            QStringLiteral("\"%1\" is inside the data folder \"%2\", whose files the export would replace; "
                           "export to a file outside it.")
                .arg(fileName, dataFolder));
    // The caller gets the resolved path, so the file written is the one that was judged here and
    // not the name as typed.
    return QDir(parentPath).filePath(QFileInfo(resolved).fileName());
}

} // namespace

QString TransferCommand::usage()
{
    return QStringLiteral("export FILE | import FILE [--force]   [--data DIR]");
}

QCoro::Task<int> TransferCommand::runExport(QStringList words)
{
    const CommandLine line = CommandLine::parse(words, {Session::dataOption()});
    line.expectPositional(1, 1, QStringLiteral("export FILE [--data DIR]"));
    Session session(Session::dataFolderOf(line));
    // Checked ahead of requireFolder() and the first read, so a bad target is reported before any
    // work on the store.
    const QString target = checkedExportTarget(line.positional().first(), session.dataFolder());
    session.requireFolder();

    // The store reports readable and damaged documents separately. The first go into the file; the
    // second are named in the error at the end.
    const cloud::local::LocalDocumentStore::Contents contents = co_await session.store().allDocuments();
    QJsonArray entries;
    for (const cloud::DocumentSnapshot &document : contents.documents)
        entries.append(QJsonObject{{pathKey, document.path().toString()},
                                   {fieldsKey, cloud::JsonValueCodec::encodeFields(document.data())}});
    // QJsonObject sorts its keys, so the order given here does not reach the file: "documents"
    // comes first, then "format" and "version".
    const QJsonObject root{{formatKey, formatName}, {versionKey, formatVersion}, {documentsKey, entries}};
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);

    // Written aside and renamed into place only when complete: a failed export leaves no half file
    // and does not touch the one it would have replaced.
    QSaveFile file(target);
    const auto cannotWrite = [&](const QString &reason) {
        return CommandError::failure(
            QStringLiteral("Cannot write the export \"%1\": %2. Nothing was exported; the file is as it was.")
                .arg(target, reason));
    };
    // A throw between here and commit() destroys the QSaveFile uncommitted, which discards the
    // temporary file and leaves the target alone.
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(file.errorString());
    // Pupils' personal data and pending tasks' passwords: for the owner's eyes only, before any goes in.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw cannotWrite(QStringLiteral("its permissions cannot be restricted"));
    // write() returns the number of bytes taken, or -1 on an error, so a short count is a failure
    // too.
    if (file.write(text) != text.size()) {
        // Fetched before cancelWriting(), so that the message keeps the reason the write itself
        // gave.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw cannotWrite(reason);
    }
    if (!file.commit())
        throw cannotWrite(file.errorString());
    Console::error(QStringLiteral("Exported %1 documents to %2.").arg(contents.documents.size()).arg(target));
    // The file is already in place by now. With 10 readable and 2 damaged documents it holds the
    // 10, and the command still ends as a failure so that the gap is noticed.
    if (!contents.damaged.isEmpty()) {
        QStringList paths;
        for (const DocumentPath &path : contents.damaged)
            paths << path.toString();
        throw CommandError::failure(
            QStringLiteral(
                "%1 damaged documents could not be read and are not in the export: %2. Delete them "
                "with \"orvellactl docs delete PATH\".")
                .arg(contents.damaged.size())
                .arg(paths.join(QStringLiteral(", "))));
    }
    co_return 0;
}

QCoro::Task<int> TransferCommand::runImport(QStringList words)
{
    const QString forceOption = QStringLiteral("force");
    // The number after an option is how many values it takes: --force has none and is asked for
    // with has().
    const CommandLine line = CommandLine::parse(words, {Session::dataOption(), {forceOption, 0}});
    line.expectPositional(1, 1, QStringLiteral("import FILE [--force] [--data DIR]"));
    Session session(Session::dataFolderOf(line));
    const QList<ImportedDocument> documents = readExport(line.positional().first());
    session.requireFolder();

    const cloud::local::LocalDocumentStore::Contents contents = co_await session.store().allDocuments();
    // Damaged documents are replaced like the others (or deleted).
    QList<DocumentPath> existing = contents.damaged;
    for (const cloud::DocumentSnapshot &document : contents.documents)
        existing.append(document.path());
    // Damaged documents count as contents, so a store that holds nothing else needs --force as
    // well.
    if (!existing.isEmpty() && !line.has(forceOption))
        throw CommandError::failure(
            QStringLiteral("The store in \"%1\" is not empty (%2 documents); --force replaces its contents.")
                .arg(session.dataFolder())
                .arg(existing.size()));

    // One batch: the store ends as the file says, or stays as it was.
    cloud::WriteBatch batch;
    // Paths are kept in their toString() form, the same form in which the existing ones are looked
    // up below.
    QSet<QString> imported;
    for (const ImportedDocument &document : documents) {
        batch.set(document.path, document.fields);
        imported.insert(document.path.toString());
    }
    // With A and B in the store and B and C in the file, the batch sets B and C and removes A. The
    // lookup keeps a path from being both set and removed in one batch. A file without documents,
    // imported with --force, therefore empties the store.
    for (const DocumentPath &path : existing)
        if (!imported.contains(path.toString()))
            batch.remove(path);
    try {
        // Validated before the commit so that a batch that breaks a rule is reported as a fault of
        // the named file.
        batch.validate();
    } catch (const CloudError &error) {
        throw CommandError::usage(
            QStringLiteral("\"%1\": %2").arg(line.positional().first(), error.message()));
    }
    // A file without documents imported into an empty store leaves nothing to commit.
    if (!batch.isEmpty())
        co_await session.store().commit(std::move(batch));
    // Counts the documents in the file; removed ones are not mentioned.
    Console::error(QStringLiteral("Imported %1 documents.").arg(documents.size()));
    co_return 0;
}

} // namespace orvella::tools
