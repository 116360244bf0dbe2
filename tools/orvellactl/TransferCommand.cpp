#include "TransferCommand.h"

#include "CommandError.h"
#include "CommandLine.h"
#include "Console.h"
#include "Session.h"
#include "cloud/CloudError.h"
#include "cloud/JsonValueCodec.h"
#include "cloud/local/LocalDocumentStore.h"

#include <QFile>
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
constexpr int formatVersion = 1;
const QString documentsKey = QStringLiteral("documents");
const QString pathKey = QStringLiteral("path");
const QString fieldsKey = QStringLiteral("fields");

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
    const QJsonObject root = document.object();
    if (root.value(formatKey).toString() != formatName || !root.value(documentsKey).isArray())
        throw CommandError::usage(QStringLiteral("\"%1\" is not an orvellactl export.").arg(fileName));
    if (root.value(versionKey).toInt() != formatVersion)
        throw CommandError::usage(
            QStringLiteral("\"%1\" is an export of version %2; this tool reads version %3.")
                .arg(fileName)
                .arg(root.value(versionKey).toInt())
                .arg(formatVersion));
    QList<ImportedDocument> documents;
    QSet<QString> seen;
    const QJsonArray entries = root.value(documentsKey).toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        const QString path = entry.value(pathKey).toString();
        try {
            ImportedDocument imported{DocumentPath::parse(path),
                                      cloud::JsonValueCodec::decodeFields(entry.value(fieldsKey).toObject())};
            if (seen.contains(path))
                throw CloudError::invalidArgument(QStringLiteral("the document appears twice"));
            seen.insert(path);
            documents.append(std::move(imported));
        } catch (const CloudError &e) {
            throw CommandError::usage(QStringLiteral("\"%1\", document %2 (\"%3\"): %4")
                                          .arg(fileName)
                                          .arg(i)
                                          .arg(path, e.message()));
        }
    }
    return documents;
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
    session.requireFolder();

    const cloud::QuerySnapshot documents = co_await session.store().allDocuments();
    QJsonArray entries;
    for (const cloud::DocumentSnapshot &document : documents)
        entries.append(QJsonObject{{pathKey, document.path().toString()},
                                   {fieldsKey, cloud::JsonValueCodec::encodeFields(document.data())}});
    const QJsonObject root{{formatKey, formatName}, {versionKey, formatVersion}, {documentsKey, entries}};

    QSaveFile file(line.positional().first());
    if (!file.open(QIODevice::WriteOnly))
        throw CommandError::failure(
            QStringLiteral("Cannot write \"%1\": %2").arg(file.fileName(), file.errorString()));
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit())
        throw CommandError::failure(
            QStringLiteral("Cannot write \"%1\": %2").arg(file.fileName(), file.errorString()));
    Console::error(QStringLiteral("Exported %1 documents to %2.").arg(documents.size()).arg(file.fileName()));
    co_return 0;
}

QCoro::Task<int> TransferCommand::runImport(QStringList words)
{
    const QString forceOption = QStringLiteral("force");
    const CommandLine line = CommandLine::parse(words, {Session::dataOption(), {forceOption, 0}});
    line.expectPositional(1, 1, QStringLiteral("import FILE [--force] [--data DIR]"));
    Session session(Session::dataFolderOf(line));
    const QList<ImportedDocument> documents = readExport(line.positional().first());
    session.requireFolder();

    const cloud::QuerySnapshot existing = co_await session.store().allDocuments();
    if (!existing.isEmpty() && !line.has(forceOption))
        throw CommandError::failure(
            QStringLiteral("The store in \"%1\" is not empty (%2 documents); --force replaces its contents.")
                .arg(session.dataFolder())
                .arg(existing.size()));

    // One batch: the store ends as the file says, or stays as it was.
    cloud::WriteBatch batch;
    QSet<QString> imported;
    for (const ImportedDocument &document : documents) {
        batch.set(document.path, document.fields);
        imported.insert(document.path.toString());
    }
    for (const cloud::DocumentSnapshot &document : existing)
        if (!imported.contains(document.path().toString()))
            batch.remove(document.path());
    try {
        batch.validate();
    } catch (const CloudError &error) {
        throw CommandError::usage(
            QStringLiteral("\"%1\": %2").arg(line.positional().first(), error.message()));
    }
    if (!batch.isEmpty())
        co_await session.store().commit(std::move(batch));
    Console::error(QStringLiteral("Imported %1 documents.").arg(documents.size()));
    co_return 0;
}

} // namespace orvella::tools
