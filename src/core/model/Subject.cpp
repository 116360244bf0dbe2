/*
 * Converts a subject between its stored document and the struct. The id is taken from the document
 * itself and is not among the fields written back, so the writer must supply the document's path.
 */
#include "Subject.h"

#include "DataModel.h"

namespace orvella::model {

Subject Subject::fromSnapshot(const cloud::DocumentSnapshot &document)
{
    return {document.id(), optionalText(document, field::name),
            optionalText(document, field::schoolId).value_or(QString()),
            optionalTimestamp(document, field::createdAt)};
}

cloud::ValueMap Subject::toFields() const
{
    cloud::ValueMap fields{{field::schoolId, cloud::Value(schoolId)}};
    putOptional(fields, field::name, name);
    putOptional(fields, field::createdAt, createdAt);
    return fields;
}

} // namespace orvella::model
