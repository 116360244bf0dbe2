#pragma once

#include "cloud/DocumentStore.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvella::core {

// Asks the platform's backend for privileged work by adding one task document (one add, server
// timestamp `createdAt`). Every function returns the new task's path; store failures reach the
// caller as CloudError. The store must outlive the calls.
class TaskRequest {
public:
    // `defaultTemporaryPassword` is the deployment setting; without it the requests that need a
    // password fail with failed-precondition rather than inventing one.
    TaskRequest(cloud::DocumentStore &store, std::optional<QString> defaultTemporaryPassword);

    // super_admin_tasks
    QCoro::Task<cloud::DocumentPath> createSchoolWithAdmin(QString schoolId, QString schoolName,
                                                           QString adminFullName, QString adminEmail) const;
    QCoro::Task<cloud::DocumentPath> activateSchool(QString schoolId) const;
    QCoro::Task<cloud::DocumentPath> deactivateSchool(QString schoolId) const;
    QCoro::Task<cloud::DocumentPath> deleteSchool(QString schoolId) const;
    QCoro::Task<cloud::DocumentPath> resetUserPassword(QString userId, QString schoolId) const;
    QCoro::Task<cloud::DocumentPath> removeEditModePassword(QString userId, QString schoolId) const;
    QCoro::Task<cloud::DocumentPath> deleteUserAccount(QString userId, QString schoolId) const;

    // admin_tasks
    QCoro::Task<cloud::DocumentPath> deleteParentAccount(QString userId, QString schoolId) const;
    QCoro::Task<cloud::DocumentPath> resetParentPassword(QString userId, QString schoolId) const;

    // user_creation_tasks
    QCoro::Task<cloud::DocumentPath> createAdmin(QString email, QString fullName, QString department,
                                                 QString schoolId) const;
    QCoro::Task<cloud::DocumentPath> createTeacher(QString email, QString fullName, QString schoolId) const;

    // user_deletion_tasks
    QCoro::Task<cloud::DocumentPath> deleteTeacher(QString userId) const;

    // class_sync_tasks
    QCoro::Task<cloud::DocumentPath> syncClassChat(QString classId, QString className, QString adminUid,
                                                   QString schoolId) const;

    // cleanup_tasks
    // `adminUid` is null in the task when nobody is signed in.
    QCoro::Task<cloud::DocumentPath> cleanupSchoolData(QString schoolId,
                                                       std::optional<QString> adminUid) const;

private:
    QString temporaryPassword() const; // throws failed-precondition when not configured
    QCoro::Task<cloud::DocumentPath> superAdminTask(QString taskType, cloud::ValueMap fields) const;
    QCoro::Task<cloud::DocumentPath> adminTask(QString taskType, cloud::ValueMap fields) const;
    QCoro::Task<cloud::DocumentPath> addTask(QString collection, cloud::ValueMap fields, bool pending) const;

    cloud::DocumentStore *m_store;
    std::optional<QString> m_defaultTemporaryPassword;
};

} // namespace orvella::core
