#pragma once

#include <QString>
#include <QStringList>

namespace orvella::cloud::local {

// Rules for object paths of the local file storage. The paths come from user input (a chosen
// file's name), so anything that is not a plain relative "a/b/c" is refused.
class ObjectPath {
public:
    static constexpr int maxBytes = 1024;       // Cloud Storage's limit on object names
    static constexpr int maxSegmentBytes = 255; // a file name on common file systems

    // The segments of a valid path; throws CloudError invalid-argument otherwise.
    static QStringList segments(const QString &path);
};

} // namespace orvella::cloud::local
