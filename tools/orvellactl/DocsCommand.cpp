/*
 * Runs one docs subcommand against a document store and prints the documents as JSON, or a count
 * as a plain number. run() parses the words, refuses options that do not fit the subcommand and
 * builds the path, fields or query; only then does it open the local or the Firebase store and
 * await the request. Documents leave through print(), which masks passwords first. Input that
 * cannot be accepted ends as a usage error, a missing document as a failure.
 */
#include "DocsCommand.h"

#include "CollectionNames.h"
#include "CommandError.h"
#include "CommandLine.h"
#include "Console.h"
#include "FirebaseTarget.h"
#include "JsonValues.h"
#include "Session.h"
#include "cloud/CloudError.h"
#include "cloud/local/LocalDocumentStore.h"
#include "core/model/DataModel.h"
#include "core/tasks/LocalTaskProcessor.h"

#include <QHash>

namespace orvella::tools {

using cloud::CloudError;
using cloud::DocumentPath;
using cloud::DocumentSnapshot;
using cloud::WriteBatch;

namespace {

const QString whereOption = QStringLiteral("where");
const QString orderOption = QStringLiteral("order");
const QString limitOption = QStringLiteral("limit");
const QString typedOption = QStringLiteral("typed");
const QString mergeOption = QStringLiteral("merge");
const QString backendOption = QStringLiteral("backend");

// The word counts must agree with buildQuery(), which reads three words of each --where without
// checking and a second word of --order only if there is one.
QList<CommandLine::Option> options()
{
    return {Session::dataOption(),
            {typedOption, 0},
            {mergeOption, 0},
            {whereOption, 3},
            {orderOption, 1, 1, {QStringLiteral("asc"), QStringLiteral("desc")}},
            {limitOption, 1},
            {backendOption, 1, 1, {QStringLiteral("local"), QStringLiteral("firebase")}}};
}

cloud::FilterOp filterOp(const QString &text)
{
    static const QHash<QString, cloud::FilterOp> ops{
        {QStringLiteral("=="), cloud::FilterOp::Equal},
        {QStringLiteral("<"), cloud::FilterOp::Less},
        {QStringLiteral("<="), cloud::FilterOp::LessOrEqual},
        {QStringLiteral(">"), cloud::FilterOp::Greater},
        {QStringLiteral(">="), cloud::FilterOp::GreaterOrEqual},
        {QStringLiteral("array-contains"), cloud::FilterOp::ArrayContains},
        {QStringLiteral("in"), cloud::FilterOp::In},
    };
    // The text has to match exactly, with no trimming or change of case. An unknown operator is
    // the user's mistake, hence a usage error that lists the valid ones.
    const auto it = ops.constFind(text);
    if (it == ops.cend())
        throw CommandError::usage(
            QStringLiteral("Unknown operator \"%1\": use == < <= > >= array-contains in.").arg(text));
    return *it;
}

// Every check that needs no store: a bad query is refused before the folder is opened.
cloud::Query buildQuery(const CommandLine &line, const JsonValues &json, bool ordered)
{
    // Reads the second positional word unchecked, so expectPositional() has to run before this
    // function.
    cloud::Query query(CollectionNames::collection(line.positional().at(1)));
    try {
        // where() returns a new query, so the result must be assigned back. Repeated --where
        // options add up in the order they were given.
        for (const QStringList &where : line.all(whereOption))
            query = query.where(
                where.at(0), filterOp(where.at(1)),
                json.parseValue(where.at(2), QStringLiteral("The value of --where %1").arg(where.at(0))));
        if (ordered) {
            for (const QStringList &order : line.all(orderOption)) {
                const bool descending = order.size() > 1 && order.at(1) == QStringLiteral("desc");
                query = query.orderBy(order.at(0), descending ? cloud::Direction::Descending
                                                              : cloud::Direction::Ascending);
            }
            if (const auto limit = line.value(limitOption)) {
                bool ok = false;
                // toInt() fails for "ten", "2.5" and numbers too large for an int such as
                // 3000000000; the second test then refuses 0 and negative numbers.
                const int count = limit->toInt(&ok);
                if (!ok || count <= 0)
                    throw CommandError::usage(
                        QStringLiteral("--limit needs a positive whole number, not \"%1\".").arg(*limit));
                query = query.limit(count);
            }
        }
        // Comes after the last clause so that the query is checked as a whole.
        query.validate();
    } catch (const CloudError &error) {
        throw CommandError::usage(QStringLiteral("Invalid query: %1").arg(error.message()));
    }
    return query;
}

// Reports a batch that breaks the rules as a usage error. run() calls it before opening the store,
// so such input never gets that far.
void validate(const WriteBatch &batch)
{
    try {
        batch.validate();
    } catch (const CloudError &error) {
        throw CommandError::usage(error.message());
    }
}

// A pending task still holds the password it hands over; reading the store is not a reason to show it.
DocumentSnapshot hideSecrets(const DocumentSnapshot &document)
{
    // Only the first segment of the path is compared, so documents nested below a task are covered
    // too.
    if (!core::LocalTaskProcessor::taskCollections().contains(document.path().segments().first()))
        return document;
    // Works on a copy and replaces a field only if it is present: the stored document keeps its
    // password, and the output does not show one that was never there.
    cloud::ValueMap data = document.data();
    for (const QString &secret : {model::field::password, model::field::adminPassword})
        if (data.contains(secret))
            data.insert(secret, QStringLiteral("(hidden)"));
    return DocumentSnapshot(document.path(), document.exists(), data, document.updateTime());
}

void print(const JsonValues &json, const DocumentSnapshot &document)
{
    Console::out(json.documentLine(hideSecrets(document)));
}

// Reads the document again after a commit, because an update or a merge sends only some of its
// fields. The path is copied into the coroutine, but the store and json are references and must
// live until it finishes.
QCoro::Task<> printStored(cloud::DocumentStore &store, const JsonValues &json, DocumentPath path)
{
    const DocumentSnapshot stored = co_await store.getDocument(path);
    print(json, stored);
}

} // namespace

QString DocsCommand::usage()
{
    return QStringLiteral(
        "docs get PATH | set PATH JSON [--merge] | add COLLECTION JSON | update PATH JSON | delete PATH |\n"
        "     query COLLECTION [--where FIELD OP VALUE]... [--order FIELD [asc|desc]]... [--limit N] |\n"
        "     count COLLECTION [--where FIELD OP VALUE]...   [--typed] [--data DIR] [--backend "
        "local|firebase]");
}

QCoro::Task<int> DocsCommand::run(QStringList words)
{
    const CommandLine line = CommandLine::parse(words, options());
    const QStringList &args = line.positional();
    if (args.isEmpty())
        throw CommandError::usage(QStringLiteral("Usage: orvellactl %1").arg(usage()));
    const QString sub = args.first();
    const JsonValues json(line.has(typedOption));
    const bool querying = sub == QStringLiteral("query") || sub == QStringLiteral("count");
    // The parser accepts every option with every subcommand, so one that does not apply is refused
    // here instead of being silently ignored.
    if (!querying && (line.has(whereOption) || line.has(orderOption) || line.has(limitOption)))
        throw CommandError::usage(
            QStringLiteral("--where, --order and --limit belong to docs query and docs count."));
    if (sub != QStringLiteral("set") && line.has(mergeOption))
        throw CommandError::usage(QStringLiteral("--merge belongs to docs set."));
    if (sub == QStringLiteral("count") && (line.has(orderOption) || line.has(limitOption)))
        throw CommandError::usage(QStringLiteral("docs count takes --where only."));

    Session session(Session::dataFolderOf(line));
    // The data folder's store, or the Firebase project of the settings as its administrator; opened
    // only once the input has been checked.
    std::optional<cloud::firebase::FirebaseAdminServices> firebase;
    // Each branch calls this after its own checks. The Firebase services are kept in a variable
    // outside the lambda because the returned reference must stay valid across the awaits that
    // follow. Without --backend the option is empty, does not equal "firebase", and the local
    // store is used.
    const auto openStore = [&]() -> cloud::DocumentStore & {
        if (line.value(backendOption) == QStringLiteral("firebase")) {
            firebase.emplace(FirebaseTarget::open(session.settings()));
            return *firebase->documents;
        }
        session.requireFolder();
        return session.store();
    };

    if (sub == QStringLiteral("get")) {
        line.expectPositional(2, 2, QStringLiteral("docs get PATH"));
        const DocumentPath path = CollectionNames::document(args.at(1));
        const DocumentSnapshot document = co_await openStore().getDocument(path);
        // A missing document is an answer from the store, not bad input, so it ends as a failure
        // and not as a usage error.
        if (!document.exists())
            throw CommandError::failure(QStringLiteral("No document at \"%1\".").arg(path.toString()));
        print(json, document);
        co_return 0;
    }
    if (sub == QStringLiteral("set") || sub == QStringLiteral("update") || sub == QStringLiteral("add")) {
        line.expectPositional(3, 3,
                              QStringLiteral("docs %1 %2 JSON")
                                  .arg(sub, sub == QStringLiteral("add") ? QStringLiteral("COLLECTION")
                                                                         : QStringLiteral("PATH")));
        // For add the id is generated here and not by the store, so the same path serves for
        // writing the document and for reading it back.
        const DocumentPath path =
            sub == QStringLiteral("add")
                ? CollectionNames::collection(args.at(1)).document(cloud::generateDocumentId())
                : CollectionNames::document(args.at(1));
        const cloud::ValueMap fields = json.parseFields(args.at(2), QStringLiteral("The document"));
        WriteBatch batch;
        // set alone takes the merge flag, and add uses create instead of set for its new id.
        if (sub == QStringLiteral("set"))
            batch.set(path, fields, line.has(mergeOption));
        else if (sub == QStringLiteral("update"))
            batch.update(path, fields);
        else
            batch.create(path, fields);
        validate(batch);
        cloud::DocumentStore &store = openStore();
        // The batch is moved away and cannot be used afterwards; the read that follows needs only
        // the path.
        co_await store.commit(std::move(batch));
        co_await printStored(store, json, path);
        co_return 0;
    }
    if (sub == QStringLiteral("delete")) {
        line.expectPositional(2, 2, QStringLiteral("docs delete PATH"));
        const DocumentPath path = CollectionNames::document(args.at(1));
        co_await openStore().remove(path);
        co_return 0;
    }
    if (querying) {
        line.expectPositional(2, 2,
                              QStringLiteral("docs %1 COLLECTION [--where FIELD OP VALUE]...").arg(sub));
        // Built before the store is opened. For count the last argument is false, which leaves out
        // ordering and limit.
        const cloud::Query query = buildQuery(line, json, sub == QStringLiteral("query"));
        cloud::DocumentStore &store = openStore();
        if (sub == QStringLiteral("count")) {
            const std::int64_t count = co_await store.count(query);
            Console::out(QString::number(count));
        } else {
            const cloud::QuerySnapshot documents = co_await store.getQuery(query);
            // An empty result prints nothing and still counts as success.
            for (const DocumentSnapshot &document : documents)
                print(json, document);
        }
        co_return 0;
    }
    // Reached when the first word matches no branch, so no store has been opened.
    throw CommandError::usage(
        QStringLiteral("Unknown docs command \"%1\". Usage: orvellactl %2").arg(sub, usage()));
}

} // namespace orvella::tools
