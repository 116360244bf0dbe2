#pragma once

#include "CommandLine.h"
#include "cloud/CloudServices.h"
#include "core/settings/DeploymentSettings.h"

#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace orvella::cloud::local {
class LocalDocumentStore;
class LocalAccounts;
} // namespace orvella::cloud::local

namespace orvella::tools {

// One run of the tool on one data folder. The local services are opened on first use, after the
// command has checked its input, so that bad input leaves the folder untouched.
class Session {
public:
    explicit Session(QString dataFolder);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // ORVELLA_DATA_DIR, else the application's own data folder.
    static QString defaultDataFolder();
    // The option every command takes, and the folder it names (or the default).
    static CommandLine::Option dataOption() { return {QStringLiteral("data"), 1}; }
    static QString dataFolderOf(const CommandLine &line);

    const QString &dataFolder() const { return m_dataFolder; }
    bool folderExists() const;
    // Throws CommandError::failure when the folder does not exist: only `init` creates one.
    void requireFolder() const;

    // Throws CloudError like openLocalServices (a folder in use by another process, ...).
    cloud::CloudServices &services();
    cloud::local::LocalDocumentStore &store();
    cloud::local::LocalAccounts &accounts();

    // The environment the application would see for this folder, and the settings it would read.
    QProcessEnvironment environment() const;
    core::DeploymentSettings settings() const;
    QString settingsFile() const;
    // The setting, or a failure that says how to get one.
    QString defaultTemporaryPassword() const;

    QString credentialsFile() const;

private:
    QString m_dataFolder;
    std::optional<cloud::CloudServices> m_services;
};

} // namespace orvella::tools
