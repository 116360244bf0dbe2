#pragma once

#include <QString>
#include <QStringList>

namespace orvella::tools {

// credentials.txt in the data folder: the generated passwords, for the owner's eyes only (0600).
class CredentialsFile {
public:
    enum class Mode { Replace, Append };

    // Throws CommandError::failure when the file cannot be written.
    static void write(const QString &fileName, const QStringList &lines, Mode mode);
};

} // namespace orvella::tools
