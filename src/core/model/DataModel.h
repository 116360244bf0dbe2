/*
 * Gives one shared constant to each stored name, so a misspelling fails to compile instead of
 * quietly querying a field that does not exist. The strings are the contract with documents
 * already stored: a constant can be renamed freely, but changing its string cuts the code off from
 * existing data. Collections and field names come first, then the values some of those fields
 * take, grouped in namespaces. Several words occur both as a field and as a namespace or value, so
 * keep the qualifier when using them.
 */
#pragma once

// Names of the collections, fields and enumerated values of the shared document store, so that no
// page spells one by hand.

#include <QString>
#include <QStringList>

namespace orvella::model {

namespace collection {
// A subcollection named here must also be listed in subcollectionPlaces(), or
// deleteWithSubcollections() will leave its documents behind.
inline const QString users = QStringLiteral("users");
inline const QString notifications = QStringLiteral("notifications");    // under users/{uid}
inline const QString linkedStudents = QStringLiteral("linked_students"); // under users/{uid}
inline const QString schools = QStringLiteral("schools");
inline const QString paymentPlans = QStringLiteral("payment_plans"); // under schools/{schoolId}
// Has two subcollections, transactions and payment_overrides; both are emptied before a student
// document is deleted through deleteWithSubcollections().
inline const QString students = QStringLiteral("students");
inline const QString paymentOverrides = QStringLiteral("payment_overrides"); // under students/{id}
inline const QString transactions = QStringLiteral("transactions");          // under students/{id}
// Has no entry in subcollectionPlaces(), so deleting a class through deleteWithSubcollections()
// removes just the one document.
inline const QString classes = QStringLiteral("classes");
inline const QString subjects = QStringLiteral("subjects");
inline const QString schoolSettings = QStringLiteral("school_settings");
inline const QString galleries = QStringLiteral("galleries");
inline const QString media = QStringLiteral("media"); // under galleries/{albumId}
inline const QString classVideos = QStringLiteral("class_videos");
inline const QString chatRooms = QStringLiteral("chat_rooms");
inline const QString messages = QStringLiteral("messages"); // under chat_rooms/{roomId}
inline const QString superAdminTasks = QStringLiteral("super_admin_tasks");
inline const QString adminTasks = QStringLiteral("admin_tasks");
inline const QString userCreationTasks = QStringLiteral("user_creation_tasks");
inline const QString userDeletionTasks = QStringLiteral("user_deletion_tasks");
inline const QString classSyncTasks = QStringLiteral("class_sync_tasks");
inline const QString cleanupTasks = QStringLiteral("cleanup_tasks");
inline const QString announcements = QStringLiteral("announcements");
inline const QString homework = QStringLiteral("homework");
} // namespace collection

// The one document of a student's payment_overrides.
inline const QString studentOverrideDocumentId = QStringLiteral("student_override");

namespace field {
// shared
inline const QString schoolId = QStringLiteral("schoolId");
// Student and SchoolClass read this as an optional timestamp: a missing value, or one of another
// type, becomes nullopt and is left out again when writing.
inline const QString createdAt = QStringLiteral("createdAt");
inline const QString updatedAt = QStringLiteral("updatedAt");
// SchoolClass reads its name from here; a student's name has its own key, studentName.
inline const QString name = QStringLiteral("name");
// One key for several sets of values; which set applies depends on the kind of document. Student
// compares it with studentStatus::archived.
inline const QString status = QStringLiteral("status");
// users
inline const QString email = QStringLiteral("email");
inline const QString fullName = QStringLiteral("fullName");
// The key only; its values are in the namespace `role` below, so field::role names the field and
// role::admin a value.
inline const QString role = QStringLiteral("role");
inline const QString schoolPrefix = QStringLiteral("schoolPrefix");
inline const QString department = QStringLiteral("department");
inline const QString isModerator = QStringLiteral("isModerator");
inline const QString assignedClassIds = QStringLiteral("assignedClassIds");
// Also read from class documents by SchoolClass::fromSnapshot, so a change here reaches beyond
// users.
inline const QString assignedSubjectIds = QStringLiteral("assignedSubjectIds");
inline const QString assignmentsUpdatedAt = QStringLiteral("assignmentsUpdatedAt");
inline const QString editModePasswordHash = QStringLiteral("editModePasswordHash");
inline const QString profilePictureUrl = QStringLiteral("profilePictureUrl");
inline const QString profilePictureThumbUrl = QStringLiteral("profilePictureThumbUrl");
inline const QString profileImageUpdatedAt = QStringLiteral("profileImageUpdatedAt");
// notifications
inline const QString title = QStringLiteral("title");
inline const QString body = QStringLiteral("body");
inline const QString isRead = QStringLiteral("isRead");
inline const QString type = QStringLiteral("type");
inline const QString studentId = QStringLiteral("studentId");
// schools
inline const QString isActive = QStringLiteral("isActive");
// payment plans
inline const QString planName = QStringLiteral("planName");
inline const QString totalAmount = QStringLiteral("totalAmount");
inline const QString currency = QStringLiteral("currency");
inline const QString installments = QStringLiteral("installments");
inline const QString amount = QStringLiteral("amount");
// Not interchangeable with installmentDueDate, the key in the transactions group; reading the
// wrong one simply finds no field.
inline const QString dueDate = QStringLiteral("dueDate");
inline const QString appliedToClassIds = QStringLiteral("appliedToClassIds");
// students
inline const QString studentName = QStringLiteral("studentName");
// Student::toFields derives this from studentName, "Sara Ali" giving "sara ali". Code that writes
// studentName on its own must write this too, or the two drift apart.
inline const QString studentNameLower = QStringLiteral("studentNameLower");
inline const QString classId = QStringLiteral("classId");
// Stored on the student beside classId and read independently of the class document's `name`.
// Renaming a class does not change it by itself.
inline const QString className = QStringLiteral("className");
inline const QString studentAccessCode = QStringLiteral("studentAccessCode");
// Read and written independently of studentAccessCode, so either may be present without the other.
inline const QString studentCodeGeneratedAt = QStringLiteral("studentCodeGeneratedAt");
// Student::toFields writes this even when no parent is linked, so such a student holds an empty
// list rather than no field. Reading treats both alike.
inline const QString linkedParentUids = QStringLiteral("linkedParentUids");
// Records a time only. Student::isArchived() looks at `status`, so setting this alone does not
// archive a student.
inline const QString archivedAt = QStringLiteral("archivedAt");
// Neither read nor written by Student, so code that needs it must use the document directly.
inline const QString lastPromotedAt = QStringLiteral("lastPromotedAt");
// Student::toFields writes this and studentProfilePictureUrl as empty strings, and fromSnapshot
// reads neither. Values filled in later are therefore not carried through a Student.
inline const QString studentBio = QStringLiteral("studentBio");
inline const QString studentProfilePictureUrl = QStringLiteral("studentProfilePictureUrl");
// transactions
inline const QString amountPaid = QStringLiteral("amountPaid");
inline const QString paymentDate = QStringLiteral("paymentDate");
inline const QString installmentDueDate = QStringLiteral("installmentDueDate");
inline const QString notes = QStringLiteral("notes");
inline const QString recordedBy = QStringLiteral("recordedBy");
// school_settings
inline const QString settingType = QStringLiteral("settingType");
inline const QString aboutSchoolText = QStringLiteral("aboutSchoolText");
inline const QString aboutSchoolImageUrls = QStringLiteral("aboutSchoolImageUrls");
inline const QString originalUrl = QStringLiteral("originalUrl");
inline const QString url = QStringLiteral("url");
inline const QString thumbnailUrl = QStringLiteral("thumbnailUrl");
inline const QString fileName = QStringLiteral("fileName");
inline const QString width = QStringLiteral("width");
inline const QString height = QStringLiteral("height");
inline const QString isScheduledChatLockEnabled = QStringLiteral("isScheduledChatLockEnabled");
inline const QString chatDisableTime = QStringLiteral("chatDisableTime");
inline const QString chatEnableTime = QStringLiteral("chatEnableTime");
// video targets
inline const QString errorMessage = QStringLiteral("errorMessage");
inline const QString localThumbnailPath = QStringLiteral("localThumbnailPath");
inline const QString storagePath = QStringLiteral("storagePath");
inline const QString bytesTransferred = QStringLiteral("bytesTransferred");
inline const QString totalBytes = QStringLiteral("totalBytes");
// task requests
inline const QString taskType = QStringLiteral("taskType");
inline const QString schoolName = QStringLiteral("schoolName");
inline const QString adminFullName = QStringLiteral("adminFullName");
inline const QString adminEmail = QStringLiteral("adminEmail");
inline const QString adminPassword = QStringLiteral("adminPassword");
inline const QString userId = QStringLiteral("userId");
inline const QString password = QStringLiteral("password");
inline const QString adminUid = QStringLiteral("adminUid");
// The same text as videoStatus::error, but this is a field name and that is a value of a status.
inline const QString error = QStringLiteral("error");
inline const QString processedAt = QStringLiteral("processedAt");
// a task worker's claim on a task
inline const QString claimedBy = QStringLiteral("claimedBy");
inline const QString claimedAt = QStringLiteral("claimedAt");
inline const QString claimToken = QStringLiteral("claimToken");
// chat rooms
inline const QString memberUids = QStringLiteral("memberUids");
} // namespace field

namespace role {
// Written as one word, unlike the collection "super_admin_tasks"; neither string can be derived
// from the other. Comparisons are case-sensitive.
inline const QString superadmin = QStringLiteral("superadmin");
inline const QString admin = QStringLiteral("admin");
inline const QString teacher = QStringLiteral("teacher");
inline const QString parent = QStringLiteral("parent");
} // namespace role

namespace studentStatus {
// Student::isArchived() tests for `archived` alone, so a student with a missing or unfamiliar
// status counts as not archived, just like an active one.
inline const QString active = QStringLiteral("active");
inline const QString archived = QStringLiteral("archived");
} // namespace studentStatus

namespace taskStatus {
inline const QString pending = QStringLiteral("pending");
// The same string as videoStatus::processing. The two sets are independent, so changing one must
// not be assumed to change the other.
inline const QString processing = QStringLiteral("processing");
inline const QString done = QStringLiteral("done");
inline const QString failed = QStringLiteral("failed");
} // namespace taskStatus

namespace taskType {
// These values are in camel case, unlike the snake case of the collection names, and must match
// letter for letter wherever a task is written or read.
inline const QString createSchoolWithAdmin = QStringLiteral("createSchoolWithAdmin");
inline const QString activateSchool = QStringLiteral("activateSchool");
inline const QString deactivateSchool = QStringLiteral("deactivateSchool");
inline const QString deleteSchool = QStringLiteral("deleteSchool");
inline const QString resetUserPassword = QStringLiteral("resetUserPassword");
inline const QString removeEditModePassword = QStringLiteral("removeEditModePassword");
inline const QString deleteUserAccount = QStringLiteral("deleteUserAccount");
// A value distinct from deleteUserAccount, as resetParentPassword is from resetUserPassword; code
// that branches on the type has to name each one.
inline const QString deleteParentAccount = QStringLiteral("deleteParentAccount");
inline const QString resetParentPassword = QStringLiteral("resetParentPassword");
} // namespace taskType

// This and the next two values stand directly in orvella::model, so they are used without an inner
// namespace.
inline const QString notificationTypePaymentReminder = QStringLiteral("payment_reminder");
inline const QString settingTypeAboutSchool = QStringLiteral("about_school");
inline const QString recordedByUnknownAdmin = QStringLiteral("unknown_admin");

namespace chatRoomType {
inline const QString classGroup = QStringLiteral("class_group");
} // namespace chatRoomType

// Files of a school live under "school_uploads/{schoolId}/" in the object storage.
inline const QString schoolUploadsFolder = QStringLiteral("school_uploads");

namespace videoStatus {
// These values describe a video and are separate from taskStatus: a failure is "error" here but
// "failed" there.
inline const QString compressing = QStringLiteral("compressing");
inline const QString uploading = QStringLiteral("uploading");
inline const QString processing = QStringLiteral("processing");
inline const QString error = QStringLiteral("error");
} // namespace videoStatus

// The school identifier of a school's documents: three characters from A-Z and 0-9.
bool isValidSchoolId(const QString &schoolId);

} // namespace orvella::model
