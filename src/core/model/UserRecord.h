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

    static UserRecord fromSnapshot(const cloud::DocumentSnapshot &document);
};

} // namespace orvella::model
