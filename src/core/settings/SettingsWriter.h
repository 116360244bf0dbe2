#pragma once

#include <QString>

namespace orvella::core {

// Prepares a settings file for a new installation (the command line's `init`).
class SettingsWriter {
public:
    enum class Result { Generated, KeptExisting };

    // Stores a newly generated defaultTemporaryPassword in the file unless it has one already
    // (or `replace` is set); other settings in the file are kept. The file is readable by its owner
    // only. Throws std::runtime_error when the file cannot be written.
    static Result initialize(const QString &fileName, bool replace = false);

    // A random password from the system's cryptographic source.
    static QString generatePassword(int length = 16);
};

} // namespace orvella::core
