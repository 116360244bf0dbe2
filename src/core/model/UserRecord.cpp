/*
 * Builds a user record from its stored document and gives the account dialogs a rough test for
 * e-mail addresses.
 */
#include "UserRecord.h"

#include "DataModel.h"

namespace orvella::model {

UserRecord UserRecord::fromSnapshot(const cloud::DocumentSnapshot &document)
{
    // The values are matched to the members by position. Neighbours share types, so swapping two
    // of them would still compile.
    return {document.id(),
            optionalText(document, field::email),
            optionalText(document, field::fullName),
            optionalText(document, field::role).value_or(QString()),
            optionalText(document, field::schoolId).value_or(QString()),
            optionalText(document, field::department),
            textList(document, field::assignedClassIds),
            textList(document, field::assignedSubjectIds),
            document.value(field::isModerator).toBool()};
}

bool looksLikeEmailAddress(const QString &email)
{
    return email.contains(QLatin1Char('@')) && email.contains(QLatin1Char('.'));
}

} // namespace orvella::model
