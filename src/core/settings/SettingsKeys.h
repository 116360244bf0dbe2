/*
 * Keeps the setting names in one place, so that the loader and the writer of the settings file
 * agree on them.
 */
#pragma once

#include <QString>

namespace orvella::core::settingsKey {

// Keys of the settings file (INI) and the environment variables that override them.
inline const QString defaultTemporaryPassword = QStringLiteral("defaultTemporaryPassword");
inline const QString storeUrl = QStringLiteral("storeUrl");
// In an INI file the part before the slash is the section, so this is "type" under [backend].
inline const QString backend = QStringLiteral("backend/type");
inline const QString dataFolder = QStringLiteral("backend/dataFolder");
inline const QString firebasePrefix = QStringLiteral("firebase/");

// Names the settings file itself, so it has no counterpart among the file's keys.
inline const QString envSettings = QStringLiteral("ORVELLA_SETTINGS");
inline const QString envBackend = QStringLiteral("ORVELLA_BACKEND");
inline const QString envDataDir = QStringLiteral("ORVELLA_DATA_DIR");
inline const QString envDefaultTemporaryPassword = QStringLiteral("ORVELLA_DEFAULT_TEMPORARY_PASSWORD");
inline const QString envStoreUrl = QStringLiteral("ORVELLA_STORE_URL");
inline const QString envFirebasePrefix = QStringLiteral("ORVELLA_FIREBASE_"); // + API_KEY, PROJECT_ID, ...

inline const QString fileName = QStringLiteral("settings.ini");

} // namespace orvella::core::settingsKey
