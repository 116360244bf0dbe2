/*
 * Turns administrative requests into task documents, which it adds to the store without carrying
 * out the work itself. The public methods pack their arguments into a field map and choose a
 * collection; the map then goes through addTask, in some cases by way of superAdminTask or
 * adminTask, which first add the task type. The awaited result is the path of the new document, so
 * it tells the caller that the request was stored, not that it was fulfilled. Requests that create
 * accounts also need the configured temporary password and fail before writing if there is none.
 */
#include "TaskRequest.h"

#include "core/model/DataModel.h"

namespace orvella::core {

using cloud::DocumentPath;
using cloud::Value;
using cloud::ValueMap;
namespace field = model::field;
namespace taskType = model::taskType;

// Keeps the address of the store without owning it, so the store must outlive this object and
// every add still in progress.
TaskRequest::TaskRequest(cloud::DocumentStore &store, std::optional<QString> defaultTemporaryPassword)
    : m_store(&store), m_defaultTemporaryPassword(std::move(defaultTemporaryPassword))
{
}

QString TaskRequest::temporaryPassword() const
{
    // An empty password counts as missing, so no account task is ever queued with a blank one.
    if (!m_defaultTemporaryPassword || m_defaultTemporaryPassword->isEmpty())
        throw cloud::CloudError::failedPrecondition(
            QStringLiteral("The setting defaultTemporaryPassword is missing; accounts cannot be created."));
    return *m_defaultTemporaryPassword;
}

// The single point where documents are written. Arguments are taken by value so that they live in
// the coroutine frame while the add is suspended.
QCoro::Task<DocumentPath> TaskRequest::addTask(QString collection, ValueMap fields, bool pending) const
{
    // The store fills in the creation time, which keeps it independent of the client's clock.
    fields.insert(field::createdAt, Value::serverTimestamp());
    // With pending false the document gets no status field at all, rather than a different status.
    if (pending)
        fields.insert(field::status, model::taskStatus::pending);
    // The members are read before the suspension and nothing after it touches this object, so a
    // short-lived TaskRequest can be destroyed while the add is still running.
    cloud::DocumentStore *const store = m_store;
    const cloud::CollectionPath path = cloud::CollectionPath::fromSegments(QStringList{collection});
    co_return co_await store->add(path, std::move(fields));
}

// For example, activateSchool("s1") ends up here and yields a document with schoolId "s1", the
// taskType, createdAt and a pending status.
QCoro::Task<DocumentPath> TaskRequest::superAdminTask(QString type, ValueMap fields) const
{
    fields.insert(field::taskType, std::move(type));
    return addTask(model::collection::superAdminTasks, std::move(fields), true);
}

QCoro::Task<DocumentPath> TaskRequest::adminTask(QString type, ValueMap fields) const
{
    fields.insert(field::taskType, std::move(type));
    return addTask(model::collection::adminTasks, std::move(fields), true);
}

// Being a coroutine, this delivers the error from temporaryPassword() when the task is awaited,
// not at the call. The password is fetched while the map is built, so a failure leaves no document
// behind.
QCoro::Task<DocumentPath> TaskRequest::createSchoolWithAdmin(QString schoolId, QString schoolName,
                                                             QString adminFullName, QString adminEmail) const
{
    ValueMap fields{{field::schoolId, std::move(schoolId)},
                    {field::schoolName, std::move(schoolName)},
                    {field::adminFullName, std::move(adminFullName)},
                    {field::adminEmail, std::move(adminEmail)},
                    {field::adminPassword, temporaryPassword()}};
    co_return co_await superAdminTask(taskType::createSchoolWithAdmin, std::move(fields));
}

QCoro::Task<DocumentPath> TaskRequest::activateSchool(QString schoolId) const
{
    return superAdminTask(taskType::activateSchool, {{field::schoolId, std::move(schoolId)}});
}

QCoro::Task<DocumentPath> TaskRequest::deactivateSchool(QString schoolId) const
{
    return superAdminTask(taskType::deactivateSchool, {{field::schoolId, std::move(schoolId)}});
}

QCoro::Task<DocumentPath> TaskRequest::deleteSchool(QString schoolId) const
{
    return superAdminTask(taskType::deleteSchool, {{field::schoolId, std::move(schoolId)}});
}

// Carries no password, so it can be queued even when the default one is not configured.
QCoro::Task<DocumentPath> TaskRequest::resetUserPassword(QString userId, QString schoolId) const
{
    return superAdminTask(taskType::resetUserPassword,
                          {{field::userId, std::move(userId)}, {field::schoolId, std::move(schoolId)}});
}

QCoro::Task<DocumentPath> TaskRequest::removeEditModePassword(QString userId, QString schoolId) const
{
    return superAdminTask(taskType::removeEditModePassword,
                          {{field::userId, std::move(userId)}, {field::schoolId, std::move(schoolId)}});
}

QCoro::Task<DocumentPath> TaskRequest::deleteUserAccount(QString userId, QString schoolId) const
{
    return superAdminTask(taskType::deleteUserAccount,
                          {{field::userId, std::move(userId)}, {field::schoolId, std::move(schoolId)}});
}

// Parent accounts go to the admin collection, unlike deleteUserAccount, which takes the same
// fields but uses the super admin one.
QCoro::Task<DocumentPath> TaskRequest::deleteParentAccount(QString userId, QString schoolId) const
{
    return adminTask(taskType::deleteParentAccount,
                     {{field::userId, std::move(userId)}, {field::schoolId, std::move(schoolId)}});
}

QCoro::Task<DocumentPath> TaskRequest::resetParentPassword(QString userId, QString schoolId) const
{
    return adminTask(taskType::resetParentPassword,
                     {{field::userId, std::move(userId)}, {field::schoolId, std::move(schoolId)}});
}

// User creation tasks have their own collection and carry neither a taskType nor a status; the
// role field tells admins from teachers.
QCoro::Task<DocumentPath> TaskRequest::createAdmin(QString email, QString fullName, QString department,
                                                   QString schoolId) const
{
    ValueMap fields{{field::email, std::move(email)},           {field::password, temporaryPassword()},
                    {field::fullName, std::move(fullName)},     {field::role, model::role::admin},
                    {field::department, std::move(department)}, {field::schoolId, std::move(schoolId)}};
    co_return co_await addTask(model::collection::userCreationTasks, std::move(fields), false);
}

// Same collection as createAdmin, but without a department field.
QCoro::Task<DocumentPath> TaskRequest::createTeacher(QString email, QString fullName, QString schoolId) const
{
    ValueMap fields{{field::email, std::move(email)},
                    {field::password, temporaryPassword()},
                    {field::fullName, std::move(fullName)},
                    {field::role, model::role::teacher},
                    {field::schoolId, std::move(schoolId)}};
    co_return co_await addTask(model::collection::userCreationTasks, std::move(fields), false);
}

// Identifies the teacher by user id alone; no school id or status is stored.
QCoro::Task<DocumentPath> TaskRequest::deleteTeacher(QString userId) const
{
    return addTask(model::collection::userDeletionTasks, {{field::userId, std::move(userId)}}, false);
}

QCoro::Task<DocumentPath> TaskRequest::syncClassChat(QString classId, QString className, QString adminUid,
                                                     QString schoolId) const
{
    ValueMap fields{{field::classId, std::move(classId)},
                    {field::className, std::move(className)},
                    {field::adminUid, std::move(adminUid)},
                    {field::schoolId, std::move(schoolId)}};
    return addTask(model::collection::classSyncTasks, std::move(fields), true);
}

QCoro::Task<DocumentPath> TaskRequest::cleanupSchoolData(QString schoolId,
                                                         std::optional<QString> adminUid) const
{
    // The adminUid key is written even when no id is given, then holding a default-constructed
    // Value, so readers must check the value and not just the key's presence.
    return addTask(model::collection::cleanupTasks,
                   {{field::schoolId, std::move(schoolId)},
                    {field::adminUid, adminUid ? cloud::Value(std::move(*adminUid)) : cloud::Value()}},
                   true);
}

} // namespace orvella::core
