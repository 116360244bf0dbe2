#pragma once

#include "SchoolSettings.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvella::cloud {
class ObjectStorage;
}

namespace orvella::features::admin::settings {

// Where the school's photos live in file storage, and how they leave it.
class PhotoStorage {
public:
    static constexpr int maxNameLength = 100;

    // "about_school_{msecs}_{name}", the chosen file's name cut down to letters, digits, ".", "_"
    // and "-" (anything else becomes "_") and to `maxNameLength` characters, extension kept: raw
    // names break deletion by address and carry personal data into every address.
    static QString objectName(const QString &chosenFileName, qint64 msecs);
    // "school_uploads/{schoolId}/{objectName}"
    static QString objectPath(const QString &schoolId, const QString &objectName);
    // The object path behind a download address of the school's uploads (a Cloud Storage download
    // address or a local file address); none for an address outside "school_uploads/{schoolId}/".
    static std::optional<QString> objectPathOf(const QString &downloadUrl, const QString &schoolId);

    // Removes a photo's files: the uploaded picture with the two files derived from it, or, for an
    // entry without an original, the file behind its view address. Never throws: whatever fails is
    // logged, since the entry has already left the document.
    static QCoro::Task<> removeFiles(cloud::ObjectStorage &storage, PhotoEntry entry, QString schoolId);
};

} // namespace orvella::features::admin::settings
