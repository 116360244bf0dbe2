/*
 * Binds one data folder to what the commands need from it: its local services, its settings and
 * the paths of its files. Settings are loaded afresh on each call and do not open the services,
 * while services() opens those once and keeps them, with store() and accounts() handing out
 * references into them. Those references are valid only as long as the Session lives.
 */
#include "Session.h"

#include "CommandError.h"
#include "cloud/CloudError.h"
#include "cloud/local/LocalDocumentStore.h"
#include "cloud/local/LocalServices.h"
#include "cloud/local/SharedLocalAccounts.h"
#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvella::tools {

namespace {

QList<cloud::CompositeIndex> bundledIndexes()
{
    // The same definitions the application embeds: the store refuses queries that lack one.
    QFile file(QStringLiteral(":/cloud/firestore.indexes.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError::failure(QStringLiteral("The bundled index definitions are missing."));
    return cloud::parseIndexDefinitions(file.readAll());
}

} // namespace

// Made absolute at once, so a later change of the working directory cannot point the session at
// another folder.
Session::Session(QString dataFolder) : m_dataFolder(QDir(dataFolder).absolutePath()) {}

Session::~Session() = default;

QString Session::defaultDataFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVELLA_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // The application's folder is named after the application, not after this tool.
    const QString ownName = QCoreApplication::applicationName();
    // writableLocation() builds the path from the application name, which is global to the
    // process, so the tool's own name is put back right after the call.
    QCoreApplication::setApplicationName(QStringLiteral("Orvella"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(ownName);
    return folder;
}

QString Session::dataFolderOf(const CommandLine &line)
{
    const QString folder = line.value(dataOption().name).value_or(defaultDataFolder());
    // An empty path has to stop here: QDir would take it for the current directory.
    if (folder.isEmpty())
        throw CommandError::usage(QStringLiteral("No data folder: pass --data DIR or set ORVELLA_DATA_DIR."));
    return folder;
}

bool Session::folderExists() const
{
    return QFileInfo(m_dataFolder).isDir();
}

void Session::requireFolder() const
{
    if (!folderExists())
        throw CommandError::failure(
            QStringLiteral("There is no data folder at \"%1\"; create one with \"orvellactl init\".")
                .arg(m_dataFolder));
}

cloud::CloudServices &Session::services()
{
    // Assigned only when opening succeeds, so after an exception a later call tries again.
    if (!m_services) {
        cloud::local::LocalServicesOptions options;
        options.dataFolder = m_dataFolder;
        options.indexes = bundledIndexes();
        m_services = cloud::local::openLocalServices(std::move(options));
    }
    return *m_services;
}

cloud::local::LocalDocumentStore &Session::store()
{
    // The unchecked cast holds because services() opens nothing but local services.
    return static_cast<cloud::local::LocalDocumentStore &>(*services().documents);
}

cloud::local::LocalAccounts &Session::accounts()
{
    return static_cast<cloud::local::SharedLocalAccounts &>(*services().accountAdministration).accounts();
}

QProcessEnvironment Session::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Changes a copy, not the process's own environment. The chosen folder replaces an inherited
    // value, so --data also decides which folder the settings are looked up for.
    environment.insert(core::settingsKey::envDataDir, m_dataFolder);
    return environment;
}

core::DeploymentSettings Session::settings() const
{
    return core::SettingsLoader::load(environment());
}

QString Session::settingsFile() const
{
    return core::SettingsLoader::settingsFilePath(environment());
}

QString Session::defaultTemporaryPassword() const
{
    const core::DeploymentSettings loaded = settings();
    if (!loaded.defaultTemporaryPassword)
        throw CommandError::failure(
            QStringLiteral("No defaultTemporaryPassword is set (%1); run \"orvellactl init\" first.")
                .arg(QDir::toNativeSeparators(loaded.settingsFile)));
    return *loaded.defaultTemporaryPassword;
}

QString Session::credentialsFile() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("credentials.txt"));
}

} // namespace orvella::tools
