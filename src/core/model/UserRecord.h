#pragma once

#include "FieldReaders.h"

namespace orvella::model {

// A `users` document, as far as the school pages read it.
struct UserRecord {
    QString id;
    std::optional<QString> email;
    std::optional<QString> fullName;
    QString role;
    QString schoolId;
    std::optional<QString> department;
    QStringList assignedClassIds;
    QStringList assignedSubjectIds;
    bool isModerator = false;

    static UserRecord fromSnapshot(const cloud::DocumentSnapshot &document);
};

// What a school's account dialogs ask of an e-mail address before they request an account: an "@"
// and a "." somewhere in it. The backend checks the address itself.
bool looksLikeEmailAddress(const QString &email);

} // namespace orvella::model
