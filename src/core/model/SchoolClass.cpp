/*
 * Maps a class document to the record and back, though not symmetrically: assignedSubjectIds is
 * read but not written by toFields.
 */
#include "SchoolClass.h"

#include "DataModel.h"

namespace orvella::model {

SchoolClass SchoolClass::fromSnapshot(const cloud::DocumentSnapshot &document)
{
    // Initialised by position, so the order must follow the members of SchoolClass.
    return {document.id(), optionalText(document, field::name),
            optionalText(document, field::schoolId).value_or(QString()),
            textList(document, field::assignedSubjectIds), optionalTimestamp(document, field::createdAt)};
}

cloud::ValueMap SchoolClass::toFields() const
{
    cloud::ValueMap fields{{field::schoolId, cloud::Value(schoolId)}};
    putOptional(fields, field::name, name);
    putOptional(fields, field::createdAt, createdAt);
    return fields;
}

} // namespace orvella::model
