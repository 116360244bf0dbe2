/*
 * Maps a student document to the record and back. Reading never fails on a missing or mistyped
 * field: optional members become nullopt, while status, schoolId and the parent list become empty.
 * Writing is not the mirror image, since it adds a derived name and two blank profile fields that
 * reading ignores.
 */
#include "Student.h"

#include "DataModel.h"

namespace orvella::model {

bool Student::isArchived() const
{
    // An empty status, as read from a document without one, counts as not archived.
    return status == studentStatus::archived;
}

Student Student::fromSnapshot(const cloud::DocumentSnapshot &document)
{
    Student student;
    student.id = document.id();
    student.studentName = optionalText(document, field::studentName);
    student.classId = optionalText(document, field::classId);
    student.className = optionalText(document, field::className);
    student.studentAccessCode = optionalText(document, field::studentAccessCode);
    student.studentCodeGeneratedAt = optionalTimestamp(document, field::studentCodeGeneratedAt);
    student.linkedParentUids = textList(document, field::linkedParentUids);
    student.createdAt = optionalTimestamp(document, field::createdAt);
    student.status = optionalText(document, field::status).value_or(QString());
    student.schoolId = optionalText(document, field::schoolId).value_or(QString());
    student.archivedAt = optionalTimestamp(document, field::archivedAt);
    return student;
}

cloud::ValueMap Student::toFields() const
{
    // These five keys are written in every case, whatever the record holds; those below appear
    // only when they have a value.
    cloud::ValueMap fields{
        {field::linkedParentUids, cloud::Value(toValueArray(linkedParentUids))},
        {field::status, cloud::Value(status)},
        {field::schoolId, cloud::Value(schoolId)},
        {field::studentBio, cloud::Value(QString())},
        {field::studentProfilePictureUrl, cloud::Value(QString())},
    };
    putOptional(fields, field::studentName, studentName);
    // Written under the same condition as studentName, so the lower-case copy never appears
    // without its source.
    if (studentName)
        fields.insert(field::studentNameLower, cloud::Value(studentName->toLower()));
    putOptional(fields, field::classId, classId);
    putOptional(fields, field::className, className);
    putOptional(fields, field::studentAccessCode, studentAccessCode);
    putOptional(fields, field::studentCodeGeneratedAt, studentCodeGeneratedAt);
    putOptional(fields, field::createdAt, createdAt);
    putOptional(fields, field::archivedAt, archivedAt);
    return fields;
}

} // namespace orvella::model
