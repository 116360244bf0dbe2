#include "CheckCommand.h"

#include "CommandError.h"
#include "CommandLine.h"
#include "Console.h"
#include "FirebaseTarget.h"
#include "Session.h"
#include "cloud/firebase/FirebaseAdminServices.h"
#include "cloud/local/LocalDocumentStore.h"
#include "core/model/DataModel.h"
#include "core/model/DocumentTree.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace orvella::tools {

using cloud::DocumentPath;
using cloud::DocumentSnapshot;

namespace {

const QString repairOption = QStringLiteral("repair");
const QString backendOption = QStringLiteral("backend");

// The documents the check compares: the model's parent documents by path, and the documents of the
// model's subcollections directly under a top-level document.
struct Inventory {
    QHash<QString, DocumentSnapshot> parents;
    QList<DocumentSnapshot> children;
    QList<DocumentPath> unreadable;
};

bool isModelChild(const DocumentPath &path)
{
    const QStringList &segments = path.segments();
    return segments.size() == 4 && model::subcollectionsOf(segments.at(0)).contains(segments.at(2));
}

QSet<QString> parentCollections()
{
    QSet<QString> out;
    for (const auto &place : model::subcollectionPlaces())
        out.insert(place.first);
    return out;
}

QCoro::Task<Inventory> readLocal(Session &session)
{
    auto reading = session.store().allDocuments(); // a local: see the GCC 12 note in LocalDocumentStore
    const cloud::local::LocalDocumentStore::Contents contents = co_await std::move(reading);
    const QSet<QString> parents = parentCollections();
    Inventory inventory;
    for (const DocumentSnapshot &document : contents.documents) {
        const QStringList &segments = document.path().segments();
        if (segments.size() == 2 && parents.contains(segments.first()))
            inventory.parents.insert(document.path().toString(), document);
        else if (isModelChild(document.path()))
            inventory.children.append(document);
    }
    inventory.unreadable = contents.damaged;
    co_return inventory;
}

QCoro::Task<Inventory> readFirebase(cloud::firebase::RestDocumentStore &store)
{
    Inventory inventory;
    const QSet<QString> parents = parentCollections();
    for (const QString &name : parents) {
        auto reading = store.getQuery(cloud::Query(cloud::CollectionPath::fromSegments({name})));
        const cloud::QuerySnapshot documents = co_await std::move(reading);
        for (const DocumentSnapshot &document : documents)
            inventory.parents.insert(document.path().toString(), document);
    }
    QSet<QString> subcollections;
    for (const auto &place : model::subcollectionPlaces())
        subcollections.insert(place.second);
    for (const QString &sub : std::as_const(subcollections)) {
        auto reading = store.getCollectionGroup(sub);
        const cloud::QuerySnapshot documents = co_await std::move(reading);
        for (const DocumentSnapshot &document : documents)
            if (isModelChild(document.path()))
                inventory.children.append(document);
    }
    co_return inventory;
}

// The school a parent document belongs to: a school is its own id; an administrator's profile
// may name it only by schoolPrefix.
QString schoolOf(const DocumentSnapshot &parent)
{
    if (parent.path().parent().toString() == model::collection::schools)
        return parent.id();
    const QString schoolId = parent.value(model::field::schoolId).toString();
    return schoolId.isEmpty() ? parent.value(model::field::schoolPrefix).toString() : schoolId;
}

void printProblem(const QString &problem, const DocumentPath &path, QJsonObject details = {})
{
    details.insert(QStringLiteral("problem"), problem);
    details.insert(QStringLiteral("path"), path.toString());
    Console::out(QJsonDocument(details).toJson(QJsonDocument::Compact));
}

} // namespace

QString CheckCommand::usage()
{
    return QStringLiteral("check [--repair] [--backend local|firebase]   [--data DIR]");
}

QCoro::Task<int> CheckCommand::run(QStringList words)
{
    const CommandLine line =
        CommandLine::parse(words, {Session::dataOption(), {repairOption, 0}, {backendOption, 1}});
    line.expectPositional(0, 0, QStringLiteral("check [--repair] [--backend local|firebase] [--data DIR]"));
    const QString backend = line.value(backendOption).value_or(QStringLiteral("local"));
    if (backend != QStringLiteral("local") && backend != QStringLiteral("firebase"))
        throw CommandError::usage(
            QStringLiteral("Unknown backend \"%1\": use local or firebase.").arg(backend));
    const bool repair = line.has(repairOption);

    Session session(Session::dataFolderOf(line));
    std::optional<cloud::firebase::FirebaseAdminServices> firebase;
    Inventory inventory;
    cloud::DocumentStore *store = nullptr;
    if (backend == QStringLiteral("firebase")) {
        const core::DeploymentSettings settings = session.settings();
        firebase.emplace(FirebaseTarget::open(settings));
        Console::error(QStringLiteral("Checking %1.")
                           .arg(FirebaseTarget::describe(FirebaseTarget::optionsFrom(settings))));
        store = firebase->documents.get();
        auto reading = readFirebase(*firebase->documents);
        inventory = co_await std::move(reading);
    } else {
        session.requireFolder();
        store = &session.store();
        auto reading = readLocal(session);
        inventory = co_await std::move(reading);
    }

    QList<DocumentPath> orphans;
    int mismatches = 0;
    for (const DocumentSnapshot &child : std::as_const(inventory.children)) {
        const DocumentPath parentPath = child.path().parent().parentDocument();
        const auto parent = inventory.parents.constFind(parentPath.toString());
        if (parent == inventory.parents.cend()) {
            printProblem(QStringLiteral("orphan"), child.path(),
                         {{QStringLiteral("missingParent"), parentPath.toString()}});
            orphans.append(child.path());
            continue;
        }
        if (!child.data().contains(model::field::schoolId))
            continue;
        const QString parentSchool = schoolOf(*parent);
        const cloud::Value childSchool = child.value(model::field::schoolId);
        if (parentSchool.isEmpty() || (childSchool.isString() && childSchool.toString() == parentSchool))
            continue;
        ++mismatches;
        printProblem(QStringLiteral("schoolId mismatch"), child.path(),
                     {{QStringLiteral("schoolId"),
                       childSchool.isString() ? QJsonValue(childSchool.toString()) : QJsonValue()},
                      {QStringLiteral("parent"), parentPath.toString()},
                      {QStringLiteral("parentSchoolId"), parentSchool}});
    }
    for (const DocumentPath &path : std::as_const(inventory.unreadable))
        printProblem(QStringLiteral("unreadable"), path);

    qsizetype orphansLeft = orphans.size();
    if (repair && !orphans.isEmpty()) {
        // Each commit is whole; one that fails leaves the rest for the next run to find.
        for (qsizetype start = 0; start < orphans.size(); start += model::maxWritesPerCommit) {
            cloud::WriteBatch batch;
            for (const DocumentPath &path : orphans.mid(start, model::maxWritesPerCommit))
                batch.remove(path);
            const qsizetype size = batch.size();
            auto committing = store->commit(std::move(batch));
            co_await std::move(committing);
            orphansLeft -= size;
        }
        Console::error(QStringLiteral("Deleted %1 orphaned documents.").arg(orphans.size()));
    }

    QStringList left;
    if (orphansLeft > 0)
        left << QStringLiteral("%1 orphaned documents (delete them with --repair)").arg(orphansLeft);
    if (mismatches > 0)
        left << QStringLiteral("%1 documents whose schoolId disagrees with their parent's (not repaired: "
                               "correct or delete each with \"orvellactl docs\")")
                    .arg(mismatches);
    if (!inventory.unreadable.isEmpty())
        left << QStringLiteral("%1 documents that cannot be read").arg(inventory.unreadable.size());
    if (!left.isEmpty())
        throw CommandError::failure(QStringLiteral("Found %1.").arg(left.join(QStringLiteral("; "))));
    Console::error(QStringLiteral("Checked %1 subcollection documents: no problems left.")
                       .arg(inventory.children.size() - (orphans.size() - orphansLeft)));
    co_return 0;
}

} // namespace orvella::tools
