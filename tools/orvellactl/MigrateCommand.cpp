/*
 * Copies a local data folder into a Firebase project in three stages: files, then documents, then
 * accounts. run() checks options and settings, readSource() reads the documents, accounts and file
 * list up front, and a Migration carries out the stages against that fixed picture. A ledger
 * loaded for the folder and target records what has been done, so a repeated run sends only what
 * is missing or has changed. Ctrl+C merely sets a flag that the stages test between units of work;
 * a stop is then thrown as a CommandError, which skips the stages after it.
 */
#include "MigrateCommand.h"

#include "CommandError.h"
#include "CommandLine.h"
#include "Console.h"
#include "FirebaseTarget.h"
#include "InterruptWatcher.h"
#include "MigrationLedger.h"
#include "Session.h"
#include "cloud/CloudError.h"
#include "cloud/JsonValueCodec.h"
#include "cloud/local/LocalAccounts.h"
#include "cloud/local/LocalDocumentStore.h"
#include "cloud/local/LocalObjectStorage.h"
#include "core/model/DataModel.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QMimeDatabase>
#include <QSaveFile>
#include <algorithm>

namespace orvella::tools {

using cloud::firebase::FirebaseAccountAdministration;

namespace {

// Firestore's limit on the writes of one commit.
constexpr int firestoreBatchLimit = 500;

namespace outcome {
// These texts are keys as well as output: run() counts the reports by them and treats conflict and
// failed as unresolved.
const QString migrated = QStringLiteral("migrated");
const QString resetSent = QStringLiteral("reset e-mail sent");
const QString alreadyThere = QStringLiteral("already there");
const QString conflict = QStringLiteral("conflict");
const QString failed = QStringLiteral("failed");
} // namespace outcome

// One line of the account report. The e-mail and uid are those of the source; what was found in
// the target instead goes into the detail.
struct AccountReport {
    QString email;
    QString uid;
    QString outcome;
    QString detail;
};

// What is to be copied, gathered before the first write to the target. File contents are not held
// here; they are read from storageRoot when their turn comes.
struct Source {
    QList<cloud::DocumentSnapshot> documents;
    // Paths relative to storageRoot, used unchanged as the paths in the target's storage.
    QStringList files;
    QHash<QString, QString> pathByLocalUrl; // each file's local download address
    QString storageRoot;
    QList<cloud::AccountRecord> accounts;
    // Supplies the display name for the account created in the target, because the account records
    // are not used for one.
    QHash<QString, QString> nameByUid; // the users documents' full names
};

// "students/*/transactions": the collection a document belongs to, for counting.
QString collectionPattern(const cloud::DocumentPath &path)
{
    QStringList segments = path.segments();
    segments.removeLast();
    for (qsizetype i = 1; i < segments.size(); i += 2)
        segments[i] = QStringLiteral("*");
    return segments.join(QLatin1Char('/'));
}

// Identifies a document's content for the ledger. The typed encoding is used so that a change of
// type alone, such as from the integer 3 to the double 3.0, also changes the digest and has the
// document written again.
QString documentDigest(const cloud::ValueMap &fields)
{
    const QByteArray encoded =
        QJsonDocument(cloud::JsonValueCodec::encodeFields(fields)).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(encoded, QCryptographicHash::Sha256).toHex());
}

// Feeds the file through the hash as a stream, so a large one is not loaded whole. A file that
// cannot be read ends the run, since without a digest the ledger cannot tell whether it was
// copied.
QString fileDigest(const QString &fileName)
{
    QFile file(fileName);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw CommandError::failure(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

// Returns the fallback unchecked when the option is absent. Text that is no number, one too large
// for an int, and 0 are all refused; a batch size of 0 would make copyDocuments() divide by zero.
int positiveNumber(const CommandLine &line, const QString &option, int fallback, int maximum)
{
    const std::optional<QString> text = line.value(option);
    if (!text)
        return fallback;
    bool ok = false;
    const int number = text->toInt(&ok);
    if (!ok || number < 1 || number > maximum)
        throw CommandError::usage(QStringLiteral("--%1 takes a whole number from 1 to %2, not \"%3\".")
                                      .arg(option)
                                      .arg(maximum)
                                      .arg(*text));
    return number;
}

// The session is held by reference across the awaits, so the caller must keep it alive until the
// task is done, as run() does.
QCoro::Task<Source> readSource(Session &session)
{
    Source source;
    auto reading = session.store().allDocuments();
    cloud::local::LocalDocumentStore::Contents contents = co_await std::move(reading);
    // Copying around them would leave the target short without saying so.
    if (!contents.damaged.isEmpty()) {
        QStringList paths;
        for (const cloud::DocumentPath &path : contents.damaged)
            paths << path.toString();
        throw CommandError::failure(
            QStringLiteral("%1 damaged documents cannot be read: %2. Nothing was copied; delete them with "
                           "\"orvellactl docs delete PATH\" (or restore them) first.")
                .arg(contents.damaged.size())
                .arg(paths.join(QStringLiteral(", "))));
    }
    for (const cloud::DocumentSnapshot &document : contents.documents) {
        source.documents.append(document);
        const QStringList &segments = document.path().segments();
        // Exactly two segments means users/UID itself; documents in collections below a user have
        // longer paths and carry no account name.
        if (segments.size() == 2 && segments.first() == model::collection::users)
            source.nameByUid.insert(segments.last(), document.value(model::field::fullName).toString());
    }
    // The cast is unchecked and holds only while a session's storage is a LocalObjectStorage. That
    // type is needed for rootFolder(), from which the files are later read directly off the disk.
    auto &storage = static_cast<cloud::local::LocalObjectStorage &>(*session.services().storage);
    source.storageRoot = storage.rootFolder();
    auto listing = storage.list(QString());
    source.files = co_await std::move(listing);
    // The lookup runs from address to path because documents contain addresses; copyFiles() later
    // joins it with the target's addresses.
    for (const QString &file : std::as_const(source.files)) {
        auto addressing = storage.downloadUrl(file);
        source.pathByLocalUrl.insert(co_await std::move(addressing), file);
    }
    auto accounts = session.accounts().listUsers();
    source.accounts = co_await std::move(accounts);
    co_return source;
}

// Documents name their pictures by download address; a local address means nothing to the
// application on Firebase, so each becomes the address of the copied file. Everything else, types
// included, is copied as it is.
cloud::Value withTargetUrls(const cloud::Value &value, const QHash<QString, QString> &targetUrlByLocal)
{
    // Only a string that is a local address as a whole is replaced. An address inside a longer
    // text is left alone, as is a string that matches no copied file.
    if (value.isString()) {
        const auto it = targetUrlByLocal.constFind(value.toString());
        return it == targetUrlByLocal.cend() ? value : cloud::Value(*it);
    }
    // Arrays and maps are rebuilt item by item, so an address is found at whatever depth it is
    // nested.
    if (value.isArray()) {
        cloud::ValueArray items;
        for (const cloud::Value &item : value.toArray())
            items.append(withTargetUrls(item, targetUrlByLocal));
        return items;
    }
    if (value.isMap()) {
        cloud::ValueMap fields;
        const cloud::ValueMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            fields.insert(it.key(), withTargetUrls(it.value(), targetUrlByLocal));
        return fields;
    }
    return value;
}

// Counts the whole source without looking at the ledger, so the figures include what an earlier
// run has already copied.
void printDryRun(const Source &source, const QString &target)
{
    // A QMap keeps its keys sorted, so the collections are listed in a steady order.
    QMap<QString, int> perCollection;
    for (const cloud::DocumentSnapshot &document : source.documents)
        ++perCollection[collectionPattern(document.path())];
    Console::out(QStringLiteral("Dry run: nothing is written. Would copy into %1:").arg(target));
    Console::out(QStringLiteral("documents: %1").arg(source.documents.size()));
    for (auto it = perCollection.constBegin(); it != perCollection.constEnd(); ++it)
        Console::out(QStringLiteral("  %1: %2").arg(it.key()).arg(it.value()));
    qint64 bytes = 0;
    for (const QString &file : source.files)
        bytes += QFileInfo(QDir(source.storageRoot).filePath(file)).size();
    Console::out(QStringLiteral("files: %1 (%2 bytes)").arg(source.files.size()).arg(bytes));
    const auto disabled = std::count_if(source.accounts.cbegin(), source.accounts.cend(),
                                        [](const cloud::AccountRecord &a) { return a.disabled; });
    Console::out(QStringLiteral("accounts: %1 (%2 disabled); their passwords cannot be carried over, so each "
                                "enabled account gets a password-reset e-mail")
                     .arg(source.accounts.size())
                     .arg(disabled));
}

// One account into the target. The local hashes are libsodium's Argon2id at 64 MiB: the account
// import's Argon2 takes at most 32 MiB, so the password cannot travel and the owner sets a new one
// through the service's own reset e-mail.
QCoro::Task<AccountReport> migrateAccount(FirebaseAccountAdministration &accounts, MigrationLedger &ledger,
                                          cloud::AccountRecord account, QString displayName)
{
    // The outcome depends on what the target already holds. The same uid with the same e-mail
    // means an earlier run created the account, and at most its e-mail is outstanding; the same
    // uid with another e-mail, or the same e-mail under another uid, is a conflict and nothing
    // there is changed; with neither, the account is created.
    AccountReport report{account.email, account.uid, {}, {}};
    // The mark is saved only after the e-mail was sent, so a stop in between leads to a second
    // e-mail on the next run and not to none. The lambda has to stay a named local: its coroutine
    // reaches the captures through the lambda object, which must live until the await is over.
    const auto sendReset = [&]() -> QCoro::Task<> {
        auto sending = accounts.sendPasswordResetEmail(account.email);
        co_await std::move(sending);
        ledger.markResetSent(account.uid);
        ledger.save();
    };
    try {
        // The uid is looked up first because it is what ties an account to its users document, and
        // because it recognises the accounts of earlier runs.
        auto byUid = accounts.findByUid(account.uid);
        const std::optional<cloud::AccountRecord> sameUid = co_await std::move(byUid);
        if (sameUid) {
            // Addresses that differ only in case count as the same, so they do not raise a
            // conflict.
            if (sameUid->email.compare(account.email, Qt::CaseInsensitive) != 0) {
                report.outcome = outcome::conflict;
                report.detail = QStringLiteral("the uid belongs to %1 there").arg(sameUid->email);
            } else if (account.disabled || ledger.resetSent(account.uid)) {
                report.outcome = outcome::alreadyThere;
            } else {
                // Created by a run that stopped before its e-mail went out.
                co_await sendReset();
                report.outcome = outcome::resetSent;
            }
            co_return report;
        }
        auto byEmail = accounts.findByEmail(account.email);
        const std::optional<cloud::AccountRecord> sameEmail = co_await std::move(byEmail);
        if (sameEmail) {
            report.outcome = outcome::conflict;
            report.detail =
                QStringLiteral("the e-mail belongs to account %1 there; left as it is").arg(sameEmail->uid);
            co_return report;
        }
        // The account keeps its source uid, so the copied users/UID document still belongs to it.
        auto creating =
            accounts.createImportedUser({account.uid, account.email, displayName, account.disabled});
        co_await std::move(creating);
        if (account.disabled) {
            report.outcome = outcome::migrated;
            report.detail = QStringLiteral("disabled, as it was; no reset e-mail");
        } else {
            // If this fails, the account exists but is not marked in the ledger, and the next run
            // sends the e-mail through the branch for a known uid above.
            co_await sendReset();
            report.outcome = outcome::resetSent;
        }
    } catch (const cloud::CloudError &error) {
        report.outcome = outcome::failed;
        report.detail = QStringLiteral("%1 (%2)").arg(error.message(), error.code());
    }
    co_return report;
}

// Replaces the report of an earlier run, so the file describes the latest run only. The columns
// are separated by tabs, and lines starting with # are headings.
void writeReport(const QString &fileName, const QString &target, const QList<AccountReport> &reports)
{
    QByteArray text = QStringLiteral("# Accounts migrated into %1 on %2\n# outcome\te-mail\tuid\tdetail\n")
                          .arg(target, QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
                          .toUtf8();
    for (const AccountReport &report : reports)
        text += QStringList{report.outcome, report.email, report.uid, report.detail}
                    .join(QLatin1Char('\t'))
                    .toUtf8() +
                '\n';
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves the previous report intact. The permissions are narrowed before the text is written,
    // so the addresses are not exposed in the meantime.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text) != text.size() || !file.commit())
        throw CommandError::failure(
            QStringLiteral("Cannot write the account report %1: %2 (it was printed above).")
                .arg(fileName, file.errorString()));
}

// Builds the exception and leaves the throwing to the caller, so that the end of the flow is
// visible at the place where a stage stops.
CommandError stopped(const QString &where)
{
    return CommandError::failure(
        QStringLiteral("Stopped %1. What was copied stays; run the same command again to finish.")
            .arg(where));
}

// One run into the target: each step checks `interrupted` (set by Ctrl+C) before the next file,
// batch or account, and keeps the ledger up to date after each.
struct Migration {
    // Both references point to objects owned by run(), which must outlive the migration; the
    // ledger is the migration's own.
    const Source &source;
    cloud::firebase::FirebaseAdminServices &target;
    MigrationLedger ledger;
    // Set from the event loop while a stage is waiting for the service, so work already under way
    // finishes before the flag is looked at.
    bool interrupted = false;

    // Returns the target's download address of each local one.
    QCoro::Task<QHash<QString, QString>> copyFiles()
    {
        const QMimeDatabase mimeTypes;
        int sent = 0;
        QHash<QString, QString> targetUrlByPath;
        for (qsizetype i = 0; i < source.files.size(); ++i) {
            if (interrupted)
                throw stopped(QStringLiteral("after %1 of %2 files").arg(i).arg(source.files.size()));
            const QString &path = source.files.at(i);
            const QString local = QDir(source.storageRoot).filePath(path);
            // The digest is taken on each run, even for a file the ledger knows, because that is
            // how a file changed since the last run is noticed and sent again.
            const QString digest = fileDigest(local);
            if (!ledger.hasFile(path, digest)) {
                auto uploading =
                    target.storage->putFile(path, local, mimeTypes.mimeTypeForFile(local).name(), {});
                co_await std::move(uploading);
                // Marked only after the upload has completed: a stop before this point costs a
                // repeated upload, while marking earlier could leave a file missing for good.
                ledger.markFile(path, digest);
                ledger.save();
                ++sent;
                Console::out(QStringLiteral("files: %1/%2 %3").arg(i + 1).arg(source.files.size()).arg(path));
            }
            // The address is also fetched for files copied by an earlier run, since documents
            // still to be written may name them.
            auto addressing = target.storage->downloadUrl(path);
            targetUrlByPath.insert(path, co_await std::move(addressing));
        }
        Console::out(
            QStringLiteral("files: %1 copied, %2 already there").arg(sent).arg(source.files.size() - sent));
        QHash<QString, QString> targetUrlByLocal;
        // Joins local address to path and path to target address, which gives copyDocuments() the
        // direct lookup it needs.
        for (auto it = source.pathByLocalUrl.cbegin(); it != source.pathByLocalUrl.cend(); ++it)
            targetUrlByLocal.insert(it.key(), targetUrlByPath.value(it.value()));
        co_return targetUrlByLocal;
    }

    QCoro::Task<> copyDocuments(QHash<QString, QString> targetUrlByLocal, int batchSize, int maxBatches)
    {
        struct Pending {
            cloud::DocumentPath path;
            cloud::ValueMap fields;
            QString digest;
        };
        QList<Pending> pending;
        for (const cloud::DocumentSnapshot &document : source.documents) {
            // The addresses are replaced before the digest is taken, so the ledger describes what
            // is written to the target, and a changed download address there causes the document
            // to be written again.
            cloud::ValueMap fields = withTargetUrls(document.data(), targetUrlByLocal).toMap();
            QString digest = documentDigest(fields);
            if (!ledger.hasDocument(document.path().toString(), digest))
                pending.append({document.path(), std::move(fields), std::move(digest)});
        }
        // Division rounded up: 1201 pending documents at 500 a batch give (1201 + 499) / 500 = 3
        // batches, and none pending gives 499 / 500 = 0, so the loop is skipped.
        const qsizetype batches = (pending.size() + batchSize - 1) / batchSize;
        for (qsizetype b = 0; b < batches; ++b) {
            // Reaching the limit counts as a stop only if batches remain. With 3 batches and
            // --max-batches 2, the throw comes at b = 2 after two commits, and the accounts are
            // not begun; with exactly 2 batches the run goes on as usual.
            if (interrupted || b >= maxBatches)
                throw stopped(QStringLiteral("after %1 of %2 document batches").arg(b).arg(batches));
            // set, never create: a document written by an earlier run that did not get into the
            // ledger is written again, not doubled.
            cloud::WriteBatch batch;
            // Cuts the last batch short: with 1201 documents and b = 2 the range is 1000 to 1200,
            // not up to 1499.
            const qsizetype end = std::min(pending.size(), (b + 1) * batchSize);
            for (qsizetype i = b * batchSize; i < end; ++i)
                batch.set(pending.at(i).path, pending.at(i).fields);
            co_await target.documents->commit(std::move(batch));
            // The ledger is updated only after the commit has succeeded, so it does not list
            // documents that the target may lack.
            for (qsizetype i = b * batchSize; i < end; ++i)
                ledger.markDocument(pending.at(i).path.toString(), pending.at(i).digest);
            ledger.save();
            Console::out(QStringLiteral("documents: batch %1/%2, %3/%4 written")
                             .arg(b + 1)
                             .arg(batches)
                             .arg(end)
                             .arg(pending.size()));
        }
        // The stops above throw, so on reaching this line all pending documents have been written.
        Console::out(QStringLiteral("documents: %1 copied, %2 already there")
                         .arg(pending.size())
                         .arg(source.documents.size() - pending.size()));
    }

    // Appends each account's report as it is done, so that a stop leaves the ones done reported.
    QCoro::Task<> copyAccounts(QList<AccountReport> &reports)
    {
        for (const cloud::AccountRecord &account : source.accounts) {
            // Reports are appended one per account, so their number is also the number of accounts
            // done.
            if (interrupted)
                throw stopped(QStringLiteral("after %1 of %2 accounts")
                                  .arg(reports.size())
                                  .arg(source.accounts.size()));
            // The name is empty for an account that has no users document.
            auto migrating =
                migrateAccount(*target.accounts, ledger, account, source.nameByUid.value(account.uid));
            reports.append(co_await std::move(migrating));
            const AccountReport &report = reports.last();
            Console::out(
                QStringLiteral("account %1: %2%3")
                    .arg(report.email, report.outcome,
                         report.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(report.detail)));
        }
    }
};

} // namespace

QString MigrateCommand::usage()
{
    return QStringLiteral("migrate --to firebase [--dry-run] [--batch-size N] [--max-batches N]");
}

QCoro::Task<int> MigrateCommand::run(QStringList words)
{
    const QString toOption = QStringLiteral("to");
    const QString dryRunOption = QStringLiteral("dry-run");
    const QString batchSizeOption = QStringLiteral("batch-size");
    const QString maxBatchesOption = QStringLiteral("max-batches");
    const CommandLine line = CommandLine::parse(words, {Session::dataOption(),
                                                        {toOption, 1},
                                                        {dryRunOption, 0},
                                                        {batchSizeOption, 1},
                                                        {maxBatchesOption, 1}});
    line.expectPositional(0, 0, usage() + QStringLiteral(" [--data DIR]"));
    // A missing --to is refused here as well, because an empty optional differs from any text.
    if (line.value(toOption) != QStringLiteral("firebase"))
        throw CommandError::usage(
            QStringLiteral("Usage: orvellactl %1 (firebase is the only target).").arg(usage()));
    // The default is also the maximum, so the option can only make batches smaller.
    const int batchSize = positiveNumber(line, batchSizeOption, firestoreBatchLimit, firestoreBatchLimit);
    const int maxBatches = positiveNumber(line, maxBatchesOption, std::numeric_limits<int>::max(),
                                          std::numeric_limits<int>::max());
    const bool dryRun = line.has(dryRunOption);

    Session session(Session::dataFolderOf(line));
    session.requireFolder();
    const core::DeploymentSettings settings = session.settings();
    const cloud::firebase::FirebaseAdminOptions options = FirebaseTarget::optionsFrom(settings);
    // Besides appearing in messages and the report, this text is handed to the ledger when it is
    // loaded, so its wording is more than display.
    const QString target = FirebaseTarget::describe(options);
    // Checked before the folder is opened: bad settings leave everything as it was.
    std::optional<cloud::firebase::FirebaseAdminServices> services;
    // A dry run opens no service and makes do with the description of the target.
    if (!dryRun)
        services = FirebaseTarget::open(settings);

    auto reading = readSource(session);
    const Source source = co_await std::move(reading);
    if (dryRun) {
        printDryRun(source, target);
        co_return 0;
    }

    Console::out(QStringLiteral("Copying %1 into %2.").arg(session.dataFolder(), target));
    // The services are dereferenced without a check: they are empty only for a dry run, which has
    // returned by now.
    Migration migration{source, *services, MigrationLedger::load(session.dataFolder(), target)};
    // Declared after the migration so that it is destroyed first, as its connection holds a
    // reference to the migration. Until this line Ctrl+C still has its default effect and ends the
    // program at once, which is harmless to the target because nothing has been written to it.
    InterruptWatcher watcher;
    QObject::connect(&watcher, &InterruptWatcher::interrupted, &watcher,
                     [&migration] { migration.interrupted = true; });
    // Files first, so that a document never names a file that is not there yet.
    auto copyingFiles = migration.copyFiles();
    const QHash<QString, QString> targetUrlByLocal = co_await std::move(copyingFiles);
    // A stop in this stage or the one before leaves run() directly, without an account report,
    // since no account has been handled yet.
    auto copyingDocuments = migration.copyDocuments(targetUrlByLocal, batchSize, maxBatches);
    co_await std::move(copyingDocuments);

    // Owned here and passed by reference, so that the reports gathered so far survive an exception
    // from copyAccounts().
    QList<AccountReport> reports;
    const QString reportFile = QDir(session.dataFolder()).filePath(reportFileName());
    try {
        auto copyingAccounts = migration.copyAccounts(reports);
        co_await std::move(copyingAccounts);
    } catch (const CommandError &) {
        // Stopped part way: the accounts done so far are reported all the same.
        writeReport(reportFile, target, reports);
        throw;
    }
    writeReport(reportFile, target, reports);

    // Counts the accounts by outcome for the summary; two migrated and one in conflict give "1
    // conflict, 2 migrated", in the map's sorted order.
    QMap<QString, int> tally;
    for (const AccountReport &report : reports)
        ++tally[report.outcome];
    QStringList summary;
    for (auto it = tally.constBegin(); it != tally.constEnd(); ++it)
        summary << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    Console::out(QStringLiteral("accounts: %1; report in %2")
                     .arg(summary.isEmpty() ? QStringLiteral("none") : summary.join(QStringLiteral(", ")),
                          QDir::toNativeSeparators(reportFile)));
    // An outcome that did not occur counts as 0. The report is already on disk at this point, so
    // the error can refer to it, and the command still ends as failed although the other accounts
    // were copied.
    const int unresolved = tally.value(outcome::conflict) + tally.value(outcome::failed);
    if (unresolved > 0)
        throw CommandError::failure(
            QStringLiteral("%1 accounts were not migrated (conflict or failure): each has no way in yet. "
                           "See %2; resolve them and run the command again.")
                .arg(unresolved)
                .arg(QDir::toNativeSeparators(reportFile)));
    co_return 0;
}

} // namespace orvella::tools
