/*
 * Carries out one task document: execute() picks a handler by collection and type, and the handler
 * checks the request, gathers the document changes in a batch and commits them. The task's
 * completion is part of that batch, so a task is marked done only together with its document
 * changes. Accounts and files lie outside the batch: accounts created, disabled or enabled before
 * the commit are put back if it fails, while deletions wait until after it. The coroutines hold
 * the services by shared pointer and look at the stopped flag around their awaits.
 */
#include "TaskExecutor.h"

#include "core/log/Log.h"
#include "core/model/DataModel.h"

#include <QSet>
#include <algorithm>
#include <exception>

namespace orvella::core {

using cloud::CloudError;
using cloud::CollectionPath;
using cloud::DocumentPath;
using cloud::DocumentSnapshot;
using cloud::FilterOp;
using cloud::Query;
using cloud::Value;
using cloud::ValueArray;
using cloud::ValueMap;
using cloud::WriteBatch;
namespace collection = model::collection;
namespace field = model::field;
namespace role = model::role;

namespace {

using ServicesPtr = std::shared_ptr<TaskExecutor::Services>;

// Called after every await: the services may be gone once the owner has stopped.
void check(const TaskExecutor::Services &s)
{
    // The error unwinds through the handlers to carryOutTask(), which sees the same flag and
    // records no failure.
    if (s.stopped)
        throw CloudError(cloud::ErrorCode::Cancelled, QStringLiteral("The task processor was stopped."));
}

CollectionPath top(const QString &name)
{
    return CollectionPath::fromSegments({name});
}

DocumentPath documentOf(const QString &collectionName, const QString &id)
{
    return top(collectionName).document(id);
}

// Trims before the test, so a text of blanks counts as missing and " 7a " comes back as "7a".
// Passwords are read without this helper, as trimming would change them.
QString requireString(const DocumentSnapshot &task, const QString &name)
{
    const QString text = task.value(name).toString().trimmed();
    if (text.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("The task has no %1.").arg(name));
    return text;
}

// The id becomes a document id and a query value in the handlers, so its form is checked before
// either is built.
QString requireSchoolId(const DocumentSnapshot &task)
{
    const QString schoolId = requireString(task, field::schoolId);
    if (!model::isValidSchoolId(schoolId))
        throw CloudError::invalidArgument(QStringLiteral("\"%1\" is not a valid school id.").arg(schoolId));
    return schoolId;
}

// An empty setting counts as missing. It throws instead of returning an empty text, so no account
// is ever given an empty password by resetPassword().
QString temporaryPassword(const TaskExecutor::Services &s)
{
    if (!s.defaultTemporaryPassword || s.defaultTemporaryPassword->isEmpty())
        throw CloudError::failedPrecondition(
            QStringLiteral("The setting defaultTemporaryPassword is missing."));
    return *s.defaultTemporaryPassword;
}

// Joins the read with the stop test, so handlers cannot forget it. The arguments are taken by
// value and so live in the coroutine's own frame while the read is suspended.
QCoro::Task<DocumentSnapshot> getDocument(ServicesPtr s, DocumentPath path)
{
    DocumentSnapshot snapshot = co_await s->documents.getDocument(std::move(path));
    check(*s);
    co_return snapshot;
}

QCoro::Task<cloud::QuerySnapshot> getQuery(ServicesPtr s, Query query)
{
    cloud::QuerySnapshot snapshot = co_await s->documents.getQuery(std::move(query));
    check(*s);
    co_return snapshot;
}

// The stop test follows the commit, so a stop during it throws although the batch may be stored.
// The undo steps test the same flag and then do nothing.
QCoro::Task<> commit(ServicesPtr s, WriteBatch batch)
{
    co_await s->documents.commit(std::move(batch));
    check(*s);
}

// Finds the account by walking the full account list, so the cost grows with the number of
// accounts. An unknown uid gives nullopt and not an error; deleteUser() decides what that means.
QCoro::Task<std::optional<cloud::AccountRecord>> findAccount(ServicesPtr s, QString uid)
{
    const QList<cloud::AccountRecord> accounts = co_await s->accounts.listUsers();
    check(*s);
    for (const cloud::AccountRecord &account : accounts)
        if (account.uid == uid)
            co_return account;
    co_return std::nullopt;
}

// Removes a document and the documents of the named subcollections under it (the store cannot list
// subcollections, so the data model names them).
QCoro::Task<> removeTree(ServicesPtr s, WriteBatch &batch, DocumentPath path, QStringList subcollections)
{
    // The children are only queued in the caller's batch; nothing is deleted before that batch is
    // committed. The batch is held by reference and must live until this coroutine has finished.
    // Only one level is covered: documents below a child are not looked for.
    for (const QString &sub : std::as_const(subcollections)) {
        const cloud::QuerySnapshot children = co_await getQuery(s, Query(path.collection(sub)));
        for (const DocumentSnapshot &child : children)
            batch.remove(child.path());
    }
    batch.remove(path);
}

QCoro::Task<cloud::QuerySnapshot> schoolDocuments(ServicesPtr s, QString collectionName, QString schoolId)
{
    co_return co_await getQuery(s,
                                Query(top(collectionName)).where(field::schoolId, FilterOp::Equal, schoolId));
}

// Undo steps run after a failure; their own failure must not hide the first one.
QCoro::Task<> undoCreateAccount(ServicesPtr s, QString uid)
{
    // After a stop the services must not be called any more, not even to undo.
    if (s->stopped)
        co_return;
    try {
        co_await s->accounts.deleteUser(uid);
    } catch (const CloudError &error) {
        log::line(
            QStringLiteral("Could not remove account %1 after a failed task: %2").arg(uid, error.message()));
    }
}

// The steps after creating an account: disable it if asked, then commit the task's batch. On any
// failure the new account goes again, so that the task changes nothing.
QCoro::Task<> completeNewAccount(ServicesPtr s, QString uid, WriteBatch batch, bool disable)
{
    // The undo has to be awaited, and C++ does not allow co_await inside a catch handler, so the
    // exception is kept and dealt with after the block. The other handlers with an undo do the
    // same.
    std::exception_ptr failure;
    try {
        if (disable) {
            co_await s->accounts.setDisabled(uid, true);
            check(*s);
        }
        // The commit comes last because nothing here could take it back, whereas a new account can
        // be deleted.
        co_await commit(s, std::move(batch));
    } catch (const CloudError &) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await undoCreateAccount(s, uid);
        // The first error goes on, not one from the undo, so the task's error text names the real
        // cause.
        std::rethrow_exception(failure);
    }
}

// The argument is the state to restore, not the one that was set. A CloudError is logged and
// swallowed, so a loop over several accounts goes on to the next.
QCoro::Task<> undoSetDisabled(ServicesPtr s, QString uid, bool disabled)
{
    if (s->stopped)
        co_return;
    try {
        co_await s->accounts.setDisabled(uid, disabled);
    } catch (const CloudError &error) {
        log::line(
            QStringLiteral("Could not restore account %1 after a failed task: %2").arg(uid, error.message()));
    }
}

// Gives refusals one common code, PermissionDenied, which sets them apart in the log from tasks
// that are malformed.
CloudError refused(const QString &message)
{
    return CloudError(cloud::ErrorCode::PermissionDenied, message);
}

// A school's task (class sync, clean-up) carries the uid of the administrator who asked for it;
// the task goes ahead only when that account is an administrator of the task's school. Any uid can
// be written into a task, so the profile decides, not the task.
QCoro::Task<> requireSchoolAdministrator(ServicesPtr s, DocumentSnapshot task, QString schoolId)
{
    // A value of another type is not converted but treated like a missing uid, and the task is
    // refused.
    const Value requester = task.value(field::adminUid);
    const QString uid = requester.isString() ? requester.toString().trimmed() : QString();
    if (uid.isEmpty())
        throw refused(QStringLiteral("Refused: the task names no administrator who asked for it."));
    auto reading = getDocument(s, documentOf(collection::users, uid));
    const DocumentSnapshot profile = co_await std::move(reading);
    // The panel works on an administrator's schoolPrefix; a schoolId that says otherwise is no better.
    const bool schoolAdmin =
        profile.exists() && profile.value(field::role).toString() == role::admin &&
        profile.value(field::schoolPrefix).toString() == schoolId &&
        (!profile.data().contains(field::schoolId) || profile.value(field::schoolId).toString() == schoolId);
    // Example: a profile with schoolPrefix A and schoolId B is refused for both schools. With no
    // schoolId field at all, schoolPrefix A is enough for school A.
    if (!schoolAdmin)
        throw refused(
            QStringLiteral("Refused: user %1 is not an administrator of school %2.").arg(uid, schoolId));
}

// The user a task names, checked against the school the request came from.
QCoro::Task<DocumentSnapshot> schoolUser(ServicesPtr s, QString uid, QString schoolId)
{
    const DocumentSnapshot profile = co_await getDocument(s, documentOf(collection::users, uid));
    if (!profile.exists())
        throw CloudError::notFound(QStringLiteral("No user %1.").arg(uid));
    // Tested before the school, so a super administrator is refused whatever school the task
    // names.
    if (profile.value(field::role).toString() == role::superadmin)
        throw refused(QStringLiteral("Refused: a super administrator cannot be changed by a task."));
    // An empty schoolId switches this test off, so callers that act for a school must pass an id
    // that is not empty.
    if (!schoolId.isEmpty() && profile.value(field::schoolId).toString() != schoolId)
        throw refused(QStringLiteral("Refused: user %1 does not belong to school %2.").arg(uid, schoolId));
    co_return profile;
}

// Whatever can be checked is checked before the account is created, because from then on a failure
// needs an undo. The school, the administrator's profile and the completion share one batch, which
// completeNewAccount() commits.
QCoro::Task<> createSchoolWithAdmin(ServicesPtr s, DocumentSnapshot task, ValueMap completion)
{
    const QString schoolId = requireSchoolId(task);
    const QString schoolName = requireString(task, field::schoolName);
    const QString fullName = requireString(task, field::adminFullName);
    // Lower case from here on, so the lookup, the account and the profile all use the same
    // spelling.
    const QString email = requireString(task, field::adminEmail).toLower();
    const QString password = task.value(field::adminPassword).toString();
    if (password.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("The task has no %1.").arg(field::adminPassword));

    const DocumentPath schoolPath = documentOf(collection::schools, schoolId);
    if ((co_await getDocument(s, schoolPath)).exists())
        throw CloudError(cloud::ErrorCode::AlreadyExists,
                         QStringLiteral("School %1 exists already.").arg(schoolId));
    const auto taken = co_await s->accounts.findByEmail(email);
    check(*s);
    if (taken)
        throw CloudError(cloud::AuthErrorCode::EmailAlreadyInUse,
                         QStringLiteral("The e-mail address is in use."));

    const QString uid = co_await s->accounts.createUser(email, password);
    check(*s);
    WriteBatch batch;
    // The existence test above may be outdated by now. create() expects a path without a document,
    // whereas set() would replace a school made in the meantime.
    batch.create(
        schoolPath,
        {{field::name, schoolName}, {field::isActive, true}, {field::createdAt, Value::serverTimestamp()}});
    // The school id is stored in two fields. requireSchoolAdministrator() compares schoolPrefix
    // and, where present, schoolId with the task's school, so the two have to agree.
    batch.set(documentOf(collection::users, uid), {{field::email, email},
                                                   {field::fullName, fullName},
                                                   {field::role, role::admin},
                                                   {field::schoolId, schoolId},
                                                   {field::schoolPrefix, schoolId},
                                                   {field::createdAt, Value::serverTimestamp()}});
    batch.update(task.path(), completion);
    // The school starts out active, so its administrator's account stays enabled.
    co_await completeNewAccount(s, uid, std::move(batch), false);
}

// Switches the school document and the accounts of its users together: with active false the
// accounts are disabled, with true they are enabled. The account calls come one by one and are
// undone one by one; the documents change in a single batch at the end.
QCoro::Task<> setSchoolActive(ServicesPtr s, DocumentSnapshot task, ValueMap completion, bool active)
{
    const QString schoolId = requireSchoolId(task);
    const DocumentPath schoolPath = documentOf(collection::schools, schoolId);
    if (!(co_await getDocument(s, schoolPath)).exists())
        throw CloudError::notFound(QStringLiteral("No school %1.").arg(schoolId));

    QSet<QString> uids;
    // Super administrators are left out, so deactivating a school does not lock them out.
    for (const DocumentSnapshot &user : co_await schoolDocuments(s, collection::users, schoolId))
        if (user.value(field::role).toString() != role::superadmin)
            uids.insert(user.id());
    const QList<cloud::AccountRecord> accounts = co_await s->accounts.listUsers();
    check(*s);

    // Accounts first: they can be put back if the batch then fails.
    QStringList changed;
    std::exception_ptr failure;
    try {
        for (const cloud::AccountRecord &account : accounts) {
            // The second test skips accounts already in the wanted state. With active false, one
            // that is disabled already is passed over, so it does not enter changed and a later
            // undo does not enable it.
            if (!uids.contains(account.uid) || account.disabled == !active)
                continue;
            co_await s->accounts.setDisabled(account.uid, !active);
            check(*s);
            // Noted only after the call succeeded, so the undo touches just the accounts that were
            // really switched.
            changed.append(account.uid);
        }
        WriteBatch batch;
        batch.update(schoolPath, {{field::isActive, active}});
        batch.update(task.path(), completion);
        co_await commit(s, std::move(batch));
    } catch (const CloudError &) {
        failure = std::current_exception();
    }
    if (failure) {
        // Each of these accounts had disabled equal to active before, so passing active restores
        // it. With active false they were enabled, and the undo calls setDisabled(uid, false).
        for (const QString &uid : std::as_const(changed))
            co_await undoSetDisabled(s, uid, active);
        std::rethrow_exception(failure);
    }
}

// Disables, then (after the documents are gone) deletes accounts. A disabled account cannot sign in,
// so an account whose deletion fails afterwards is harmless; it is logged.
QCoro::Task<QStringList> disableAccounts(ServicesPtr s, QSet<QString> uids)
{
    const QList<cloud::AccountRecord> accounts = co_await s->accounts.listUsers();
    check(*s);
    // Holds only the accounts this call disabled. One that was disabled before is left out, so
    // enableAgain() cannot enable it by mistake.
    QStringList disabled;
    std::exception_ptr failure;
    try {
        for (const cloud::AccountRecord &account : accounts) {
            if (!uids.contains(account.uid) || account.disabled)
                continue;
            co_await s->accounts.setDisabled(account.uid, true);
            check(*s);
            disabled.append(account.uid);
        }
    } catch (const CloudError &) {
        failure = std::current_exception();
    }
    // If the third of three accounts fails, the two disabled before it are enabled again and the
    // first error goes on; the caller then has nothing to undo.
    if (failure) {
        for (const QString &uid : std::as_const(disabled))
            co_await undoSetDisabled(s, uid, false);
        std::rethrow_exception(failure);
    }
    co_return disabled;
}

// The counterpart of disableAccounts() for a commit that fails afterwards. The list has to be the
// one it returned; other uids could include accounts that were disabled for a different reason.
QCoro::Task<> enableAgain(ServicesPtr s, QStringList uids)
{
    for (const QString &uid : std::as_const(uids))
        co_await undoSetDisabled(s, uid, false);
}

// Runs when the documents are gone and the task is marked done, so a CloudError is not passed on:
// it is logged and the next account follows. A stop ends the loop between two accounts.
QCoro::Task<> deleteAccountsAfterCommit(ServicesPtr s, QSet<QString> uids)
{
    for (const QString &uid : std::as_const(uids)) {
        if (s->stopped)
            co_return;
        try {
            co_await s->accounts.deleteUser(uid);
        } catch (const CloudError &error) {
            // A profile may have had no account, or the account may be gone already; the goal is
            // reached then, so there is nothing to log.
            if (error.code() != cloud::ErrorCode::NotFound &&
                error.code() != cloud::AuthErrorCode::UserNotFound)
                log::line(QStringLiteral("Account %1 stays disabled: it could not be deleted (%2).")
                              .arg(uid, error.message()));
        }
    }
}

// Deletes a user's profile, what hangs under it and the links to it; then the account.
QCoro::Task<> deleteUser(ServicesPtr s, DocumentSnapshot task, ValueMap completion, QString uid,
                         QString schoolId, QString requiredRole)
{
    const DocumentPath profilePath = documentOf(collection::users, uid);
    const DocumentSnapshot profile = co_await getDocument(s, profilePath);
    // Profile and account are looked up separately, as either can exist without the other. The
    // user counts as unknown only when both are missing.
    const std::optional<cloud::AccountRecord> account = co_await findAccount(s, uid);
    if (!profile.exists() && !account)
        throw CloudError::notFound(QStringLiteral("No user %1.").arg(uid));
    // Without a profile nothing shows which school an account belongs to: a school's task cannot
    // delete it.
    if (!profile.exists() && !schoolId.isEmpty())
        throw refused(QStringLiteral("Refused: user %1 has no profile; it does not belong to school %2.")
                          .arg(uid, schoolId));
    if (profile.exists()) {
        // Called for its refusals alone: it reads the profile again and throws for a super
        // administrator or a user of another school.
        co_await schoolUser(s, uid, schoolId);
        // An empty requiredRole accepts each role that schoolUser() has let through.
        if (!requiredRole.isEmpty() && profile.value(field::role).toString() != requiredRole)
            throw refused(QStringLiteral("Refused: user %1 is not a %2.").arg(uid, requiredRole));
        // Nothing in the applications can give a school a new administrator afterwards.
        if (profile.value(field::role).toString() == role::admin) {
            const QString profileSchool = profile.value(field::schoolId).toString();
            const cloud::QuerySnapshot admins =
                co_await getQuery(s, Query(top(collection::users))
                                         .where(field::schoolId, FilterOp::Equal, profileSchool)
                                         .where(field::role, FilterOp::Equal, role::admin));
            // The query finds the user to be deleted as well, so a count of 1 means there is no
            // other administrator. With two, the first deletion goes ahead and a following one is
            // refused.
            if (admins.size() <= 1)
                throw CloudError::failedPrecondition(
                    QStringLiteral(
                        "User %1 is the last administrator of school %2; a school keeps at least one.")
                        .arg(uid, profileSchool));
        }
    }

    // From here to disableAccounts() the code only reads and fills the batch, so a read that fails
    // leaves nothing to undo.
    WriteBatch batch;
    const QStringList userSubcollections{collection::notifications, collection::linkedStudents};
    co_await removeTree(s, batch, profilePath, userSubcollections);
    const cloud::QuerySnapshot linked = co_await getQuery(
        s, Query(top(collection::students)).where(field::linkedParentUids, FilterOp::ArrayContains, uid));
    for (const DocumentSnapshot &student : linked) {
        // The shortened array is worked out from the snapshot and written as a whole: for uid p1,
        // [p1, p2] becomes [p2]. removeAll() also takes out an entry that occurs more than once.
        ValueArray remaining = student.value(field::linkedParentUids).toArray();
        remaining.removeAll(Value(uid));
        batch.update(student.path(), {{field::linkedParentUids, remaining}});
    }
    batch.update(task.path(), completion);

    const QSet<QString> accountUids{uid};
    QStringList disabled;
    // Disabled before the commit, so that the user is already shut out if the deletion of the
    // account fails later.
    if (account)
        disabled = co_await disableAccounts(s, accountUids);
    std::exception_ptr failure;
    try {
        co_await commit(s, std::move(batch));
    } catch (const CloudError &) {
        failure = std::current_exception();
    }
    // The documents are still there after a failed commit, so the accounts have to work again as
    // before.
    if (failure) {
        co_await enableAgain(s, disabled);
        std::rethrow_exception(failure);
    }
    if (account)
        co_await deleteAccountsAfterCommit(s, accountUids);
}

// A school administrator's deletion request names only the user: it removes teachers and nothing
// else (no administrator, parent or operator, and no account without a profile, which no school owns).
// Which school asked is not in the request; the security rules admit it only for a teacher of the
// writer's own school.
QCoro::Task<> deleteTeacher(ServicesPtr s, DocumentSnapshot task, ValueMap completion)
{
    const QString uid = requireString(task, field::userId);
    auto reading = getDocument(s, documentOf(collection::users, uid));
    const DocumentSnapshot profile = co_await std::move(reading);
    if (!profile.exists())
        throw refused(
            QStringLiteral("Refused: user %1 has no profile; only teachers are removed this way.").arg(uid));
    if (profile.value(field::role).toString() != role::teacher)
        throw refused(QStringLiteral("Refused: user %1 is not a teacher; only teachers are removed this way.")
                          .arg(uid));
    // The school comes from the teacher's own profile. deleteUser() reads the profile again and
    // compares school and role, so it still refuses if either has changed in between.
    const QString schoolId = profile.value(field::schoolId).toString();
    // An empty id would switch off the school test in deleteUser(), so the id is checked before it
    // is passed on.
    if (!model::isValidSchoolId(schoolId))
        throw refused(QStringLiteral("Refused: teacher %1 belongs to no school.").arg(uid));
    auto deleting = deleteUser(s, std::move(task), std::move(completion), uid, schoolId, role::teacher);
    co_await std::move(deleting);
}

QCoro::Task<> deleteSchool(ServicesPtr s, DocumentSnapshot task, ValueMap completion)
{
    const QString schoolId = requireSchoolId(task);
    const DocumentPath schoolPath = documentOf(collection::schools, schoolId);
    if (!(co_await getDocument(s, schoolPath)).exists())
        throw CloudError::notFound(QStringLiteral("No school %1.").arg(schoolId));

    WriteBatch batch;
    const QStringList schoolSubcollections{collection::paymentPlans};
    co_await removeTree(s, batch, schoolPath, schoolSubcollections);
    // This settings document is named by the school's id and is therefore removed by its path. The
    // query on the same collection below finds those that carry a schoolId field.
    batch.remove(documentOf(collection::schoolSettings, schoolId));
    // Each entry pairs a collection with the subcollections to remove under its documents. A new
    // kind of school data has to be added here, or its documents stay behind when the school is
    // deleted.
    const QList<std::pair<QString, QStringList>> schoolCollections{
        {collection::users, {collection::notifications, collection::linkedStudents}},
        {collection::students, {collection::paymentOverrides, collection::transactions}},
        {collection::classes, {}},
        {collection::subjects, {}},
        {collection::schoolSettings, {}},
        {collection::announcements, {}},
        {collection::homework, {}},
        {collection::galleries, {collection::media}},
        {collection::classVideos, {}},
        {collection::chatRooms, {collection::messages}},
    };
    QSet<QString> uids;
    for (const auto &entry : schoolCollections) {
        for (const DocumentSnapshot &document : co_await schoolDocuments(s, entry.first, schoolId)) {
            co_await removeTree(s, batch, document.path(), entry.second);
            // The ids are collected while the profiles can still be read; after the commit nothing
            // would show which accounts belonged to the school.
            if (entry.first == collection::users)
                uids.insert(document.id());
        }
    }
    batch.update(task.path(), completion);

    // Documents are the one step that is all or nothing. Accounts are disabled before it (undone if it
    // fails) and deleted after it; files can only go after it, as nothing brings a deleted file back.
    // A deletion that fails after the commit leaves a disabled account or an orphaned file, and a log line.
    const QStringList disabled = co_await disableAccounts(s, uids);
    std::exception_ptr failure;
    try {
        co_await commit(s, std::move(batch));
    } catch (const CloudError &) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await enableAgain(s, disabled);
        std::rethrow_exception(failure);
    }
    co_await deleteAccountsAfterCommit(s, uids);
    if (s->stopped)
        co_return;
    // The school's documents are gone and the task is marked done by now, so a CloudError here is
    // only logged. It ends the loop, and the files not yet reached stay too.
    try {
        // The closing slash ends the id: without it the path for school AB would also be the
        // beginning of the paths for school ABC.
        const QStringList files = co_await s->storage.list(model::schoolUploadsFolder + QLatin1Char('/') +
                                                           schoolId + QLatin1Char('/'));
        for (const QString &file : files) {
            if (s->stopped)
                co_return;
            co_await s->storage.remove(file);
        }
    } catch (const CloudError &error) {
        log::line(
            QStringLiteral("Files of deleted school %1 are left over: %2").arg(schoolId, error.message()));
    }
}

// Creates the account first, because its uid names the profile document, then leaves the profile
// and the completion to completeNewAccount(), which deletes the account again if they cannot be
// stored.
QCoro::Task<> createUserFromTask(ServicesPtr s, DocumentSnapshot task, ValueMap completion)
{
    const QString email = requireString(task, field::email).toLower();
    const QString fullName = requireString(task, field::fullName);
    const QString userRole = requireString(task, field::role);
    const QString schoolId = requireSchoolId(task);
    const QString password = task.value(field::password).toString();
    if (password.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("The task has no %1.").arg(field::password));
    // Only these two roles pass, so a task of this kind cannot produce a super administrator.
    if (userRole != role::admin && userRole != role::teacher)
        throw CloudError::invalidArgument(
            QStringLiteral("Accounts of role \"%1\" are not created this way.").arg(userRole));
    // Read before the account is created, so a failed read leaves no account behind.
    const DocumentSnapshot school = co_await getDocument(s, documentOf(collection::schools, schoolId));
    const bool schoolInactive = school.exists() && !school.value(field::isActive).toBool();

    ValueMap profile{{field::email, email},           {field::fullName, fullName},
                     {field::role, userRole},         {field::schoolId, schoolId},
                     {field::schoolPrefix, schoolId}, {field::createdAt, Value::serverTimestamp()}};
    // The department is written for administrators only; a teacher's profile does not get the
    // field, even if the task has one.
    if (userRole == role::admin)
        profile.insert(field::department, task.value(field::department).toString());

    const QString uid = co_await s->accounts.createUser(email, password);
    check(*s);
    WriteBatch batch;
    batch.set(documentOf(collection::users, uid), profile);
    batch.update(task.path(), completion);
    // Users of an inactive school cannot sign in, new ones included.
    co_await completeNewAccount(s, uid, std::move(batch), schoolInactive);
}

QCoro::Task<> resetPassword(ServicesPtr s, DocumentSnapshot task, ValueMap completion, QString requiredRole)
{
    const QString uid = requireString(task, field::userId);
    const QString schoolId = requireSchoolId(task);
    // Fetched ahead of the profile and the account call, so a missing setting ends the task while
    // the old password still works.
    const QString password = temporaryPassword(*s);
    const DocumentSnapshot profile = co_await schoolUser(s, uid, schoolId);
    // Tasks from adminTasks pass the parent role, so they cannot reset a teacher or another
    // administrator. Tasks from superAdminTasks pass an empty role, which leaves just the checks
    // made by schoolUser().
    if (!requiredRole.isEmpty() && profile.value(field::role).toString() != requiredRole)
        throw refused(QStringLiteral("Refused: user %1 is not a %2.").arg(uid, requiredRole));
    // The old password is unknown, so this cannot be undone; it is the last step that can fail
    // before the task's own completion.
    co_await s->accounts.setPassword(uid, password);
    check(*s);
    WriteBatch batch;
    batch.update(task.path(), completion);
    co_await commit(s, std::move(batch));
}

// Removes the hash field from the user's profile in the same batch as the completion; the account
// and its sign-in password are not touched. Any role that schoolUser() admits is accepted.
QCoro::Task<> removeEditModePassword(ServicesPtr s, DocumentSnapshot task, ValueMap completion)
{
    const QString uid = requireString(task, field::userId);
    const QString schoolId = requireSchoolId(task);
    const DocumentSnapshot profile = co_await schoolUser(s, uid, schoolId);
    WriteBatch batch;
    // deleteField() takes the field itself out of the document instead of leaving a null or an
    // empty text.
    batch.update(profile.path(), {{field::editModePasswordHash, Value::deleteField()}});
    batch.update(task.path(), completion);
    co_await commit(s, std::move(batch));
}

// Builds a class's chat room from the current data. The room has the class's id, so repeated syncs
// meet the same document. Its members are the school's administrators and the teachers assigned to
// the class; the list is made afresh each time, so a teacher who is no longer assigned drops out.
QCoro::Task<> syncClassChat(ServicesPtr s, DocumentSnapshot task, ValueMap completion)
{
    const QString classId = requireString(task, field::classId);
    const QString className = requireString(task, field::className);
    const QString schoolId = requireSchoolId(task);
    // Settled before the class is read, so a requester without the right learns nothing about
    // whether the class exists.
    auto checking = requireSchoolAdministrator(s, task, schoolId);
    co_await std::move(checking);
    // The class, and so its room, must be the requesting school's own.
    const DocumentSnapshot schoolClass = co_await getDocument(s, documentOf(collection::classes, classId));
    if (!schoolClass.exists())
        throw CloudError::notFound(QStringLiteral("No class %1.").arg(classId));
    if (schoolClass.value(field::schoolId).toString() != schoolId)
        throw refused(
            QStringLiteral("Refused: class %1 does not belong to school %2.").arg(classId, schoolId));

    // A shared base for two queries. It is const, so the administrator filter added for the first
    // does not reach the teachers' query.
    const Query schoolUsers = Query(top(collection::users)).where(field::schoolId, FilterOp::Equal, schoolId);
    QStringList members;
    for (const DocumentSnapshot &admin :
         co_await getQuery(s, schoolUsers.where(field::role, FilterOp::Equal, role::admin)))
        members.append(admin.id());
    const Query teachers = schoolUsers.where(field::role, FilterOp::Equal, role::teacher)
                               .where(field::assignedClassIds, FilterOp::ArrayContains, classId);
    for (const DocumentSnapshot &teacher : co_await getQuery(s, teachers))
        members.append(teacher.id());
    // std::unique drops only neighbouring repeats, hence the sort: b, a, b becomes a, b, b and
    // then a, b. The same members also end up in the same order on each sync.
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    ValueArray memberValues;
    for (const QString &uid : std::as_const(members))
        memberValues.append(uid);

    const DocumentPath roomPath = documentOf(collection::chatRooms, classId);
    const DocumentSnapshot room = co_await getDocument(s, roomPath);
    // The class was checked above, but the room is a separate document with a school id of its
    // own; one that belongs to another school must not be taken over.
    if (room.exists() && room.value(field::schoolId).toString() != schoolId)
        throw refused(QStringLiteral("Refused: chat room %1 belongs to another school.").arg(classId));
    ValueMap fields{{field::name, className},          {field::schoolId, schoolId},
                    {field::classId, classId},         {field::type, model::chatRoomType::classGroup},
                    {field::memberUids, memberValues}, {field::updatedAt, Value::serverTimestamp()}};
    // An existing room keeps its first creation time: the field is left out for it, and the write
    // below merges into the document instead of replacing it.
    if (!room.exists())
        fields.insert(field::createdAt, Value::serverTimestamp());
    WriteBatch batch;
    batch.set(roomPath, fields, true);
    batch.update(task.path(), completion);
    co_await commit(s, std::move(batch));
}

// Clears a school's running data while the school itself goes on. Announcements, homework and
// albums with their media are removed whole; of students and chat rooms only the documents below
// them go. Users, classes, subjects and accounts are not touched.
QCoro::Task<> cleanupSchoolData(ServicesPtr s, DocumentSnapshot task, ValueMap completion)
{
    const QString schoolId = requireSchoolId(task);
    auto checking = requireSchoolAdministrator(s, task, schoolId);
    co_await std::move(checking);
    WriteBatch batch;
    for (const QString &name : {collection::announcements, collection::homework})
        for (const DocumentSnapshot &document : co_await schoolDocuments(s, name, schoolId))
            batch.remove(document.path());
    const QStringList albumSubcollections{collection::media};
    for (const DocumentSnapshot &album : co_await schoolDocuments(s, collection::galleries, schoolId))
        co_await removeTree(s, batch, album.path(), albumSubcollections);
    // Only the payment documents under the student are queued; the student document stays.
    for (const DocumentSnapshot &student : co_await schoolDocuments(s, collection::students, schoolId)) {
        for (const QString &sub : {collection::transactions, collection::paymentOverrides})
            for (const DocumentSnapshot &payment :
                 co_await getQuery(s, Query(student.path().collection(sub))))
                batch.remove(payment.path());
    }
    // The room stays with its member list, and only its messages go.
    for (const DocumentSnapshot &room : co_await schoolDocuments(s, collection::chatRooms, schoolId))
        for (const DocumentSnapshot &message :
             co_await getQuery(s, Query(room.path().collection(collection::messages))))
            batch.remove(message.path());
    batch.update(task.path(), completion);
    // The whole clean-up is this one commit, so an error in any read before it leaves the school's
    // data as it was.
    co_await commit(s, std::move(batch));
}

} // namespace

QCoro::Task<> TaskExecutor::execute(DocumentSnapshot task, ValueMap completion) const
{
    // A copy of the pointer in the coroutine's own frame keeps the services alive across the
    // awaits, independent of the executor object.
    const ServicesPtr s = m_services;
    const QString collectionName = task.path().parent().toString();
    // The four collections tested first hold one kind of task each, so their taskType is not
    // looked at.
    if (collectionName == collection::userCreationTasks)
        co_return co_await createUserFromTask(s, std::move(task), std::move(completion));
    if (collectionName == collection::userDeletionTasks)
        co_return co_await deleteTeacher(s, std::move(task), std::move(completion));
    if (collectionName == collection::classSyncTasks)
        co_return co_await syncClassChat(s, std::move(task), std::move(completion));
    if (collectionName == collection::cleanupTasks)
        co_return co_await cleanupSchoolData(s, std::move(task), std::move(completion));

    const QString type = task.value(field::taskType).toString();
    namespace taskType = model::taskType;
    // The collection counts as well as the type: a deleteSchool task found in adminTasks matches
    // no branch and ends in the error at the bottom.
    const bool superAdmin = collectionName == collection::superAdminTasks;
    const bool admin = collectionName == collection::adminTasks;
    if (superAdmin && type == taskType::createSchoolWithAdmin)
        co_return co_await createSchoolWithAdmin(s, std::move(task), std::move(completion));
    if (superAdmin && (type == taskType::activateSchool || type == taskType::deactivateSchool))
        co_return co_await setSchoolActive(s, std::move(task), std::move(completion),
                                           type == taskType::activateSchool);
    if (superAdmin && type == taskType::deleteSchool)
        co_return co_await deleteSchool(s, std::move(task), std::move(completion));
    if (superAdmin && type == taskType::resetUserPassword)
        co_return co_await resetPassword(s, std::move(task), std::move(completion), QString());
    if (superAdmin && type == taskType::removeEditModePassword)
        co_return co_await removeEditModePassword(s, std::move(task), std::move(completion));
    if ((superAdmin && type == taskType::deleteUserAccount) ||
        (admin && type == taskType::deleteParentAccount)) {
        // Both are read into locals before the task is moved; the order in which call arguments
        // are evaluated is not fixed, so reading them inside the call could meet an emptied task.
        const QString uid = requireString(task, field::userId);
        const QString schoolId = requireSchoolId(task);
        // From adminTasks the user must be a parent. From superAdminTasks no role is demanded, but
        // the user must belong to the named school and must not be a super administrator or a
        // school's last administrator.
        co_return co_await deleteUser(s, std::move(task), std::move(completion), uid, schoolId,
                                      admin ? role::parent : QString());
    }
    if (admin && type == taskType::resetParentPassword)
        co_return co_await resetPassword(s, std::move(task), std::move(completion), role::parent);
    // Throwing makes carryOutTask() mark the task as failed; a plain return would report it done
    // while the document stays pending.
    throw CloudError::invalidArgument(
        QStringLiteral("Unknown task type \"%1\" in %2.").arg(type, collectionName));
}

} // namespace orvella::core
