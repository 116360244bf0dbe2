#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvella::core {

enum class BackendKind { Local, Firebase };

struct FirebaseOptions {
    QString apiKey;
    QString projectId;
    QString storageBucket;
    QString appId;
    QString messagingSenderId;
    QString authDomain;
    // "HOST:PORT" of a local emulator (or stand-in) that replaces the service; empty for production.
    QString authEmulatorHost;
    QString firestoreEmulatorHost;
    QString storageEmulatorHost;
    // The task worker's administrative credentials: a service account's JSON key file. Only its path
    // is a setting; the key itself never goes into the settings.
    QString serviceAccountFile;
    // What the firebase backend needs and lacks, each naming its setting and variable.
    QStringList missing;
};

// What one installation is configured with. Nothing here has a built-in value that could be a
// secret: an absent setting stays absent.
struct DeploymentSettings {
    std::optional<QString> defaultTemporaryPassword;
    QString storeUrl;
    BackendKind backend = BackendKind::Local;
    QString dataFolder; // the local backend's folder
    FirebaseOptions firebase;
    QString settingsFile; // where the file settings were read from (it may not exist)

    // English descriptions of what is missing or wrong, for the command line and the log.
    QStringList problems;
    bool isComplete() const { return problems.isEmpty(); }
};

QString backendName(BackendKind kind);

} // namespace orvella::core
