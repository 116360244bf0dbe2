/*
 * Merges the environment and an optional INI file into one settings object. load() first finds the
 * file, then looks up each setting through one helper that asks the environment before the file.
 * Problems are collected as text instead of stopping the load, so the caller receives them
 * together with whatever could be read. The Firebase options are driven by a table, which serves
 * both for reading them and for checking that the required ones are there.
 */
#include "SettingsLoader.h"

#include "SettingsKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace orvella::core {

namespace {

struct FirebaseField {
    QString key;     // in the file, under [firebase]
    QString envName; // after ORVELLA_FIREBASE_
    // Points to the member that receives the value, so one loop can fill the options and another
    // can check them.
    QString FirebaseOptions::*member;
    // False for the emulator hosts and the service account file: the backend is not reported as
    // incomplete without them.
    bool required = true;
};

const QList<FirebaseField> &firebaseFields()
{
    static const QList<FirebaseField> fields{
        {QStringLiteral("apiKey"), QStringLiteral("API_KEY"), &FirebaseOptions::apiKey},
        {QStringLiteral("projectId"), QStringLiteral("PROJECT_ID"), &FirebaseOptions::projectId},
        {QStringLiteral("storageBucket"), QStringLiteral("STORAGE_BUCKET"), &FirebaseOptions::storageBucket},
        {QStringLiteral("appId"), QStringLiteral("APP_ID"), &FirebaseOptions::appId},
        {QStringLiteral("messagingSenderId"), QStringLiteral("MESSAGING_SENDER_ID"),
         &FirebaseOptions::messagingSenderId},
        {QStringLiteral("authDomain"), QStringLiteral("AUTH_DOMAIN"), &FirebaseOptions::authDomain},
        {QStringLiteral("authEmulatorHost"), QStringLiteral("AUTH_EMULATOR_HOST"),
         &FirebaseOptions::authEmulatorHost, false},
        {QStringLiteral("firestoreEmulatorHost"), QStringLiteral("FIRESTORE_EMULATOR_HOST"),
         &FirebaseOptions::firestoreEmulatorHost, false},
        {QStringLiteral("storageEmulatorHost"), QStringLiteral("STORAGE_EMULATOR_HOST"),
         &FirebaseOptions::storageEmulatorHost, false},
        {QStringLiteral("serviceAccountFile"), QStringLiteral("SERVICE_ACCOUNT_FILE"),
         &FirebaseOptions::serviceAccountFile, false},
    };
    return fields;
}

// An environment variable that is set wins, even when empty is not meant: empty counts as unset.
std::optional<QString> fromEnvironment(const QProcessEnvironment &environment, const QString &name)
{
    const QString value = environment.value(name);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Accepts a null file, which stands for one that is absent or unreadable. As with the environment,
// an empty value counts as unset.
std::optional<QString> fromFile(const QSettings *file, const QString &key)
{
    if (!file)
        return std::nullopt;
    const QString value = file->value(key).toString();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

QString SettingsLoader::defaultDataFolder()
{
    // Qt returns an empty path when it cannot determine the location; the home folder then takes
    // its place.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base.isEmpty() ? QDir::homePath() : base).filePath(QStringLiteral("orvella"));
}

QString SettingsLoader::settingsFilePath(const QProcessEnvironment &environment)
{
    // An explicitly named file wins over the data folder. The data folder can come only from the
    // environment here, because the file that might name another has not been found yet.
    if (const auto path = fromEnvironment(environment, settingsKey::envSettings))
        return *path;
    const QString folder =
        fromEnvironment(environment, settingsKey::envDataDir).value_or(defaultDataFolder());
    return QDir(folder).filePath(settingsKey::fileName);
}

DeploymentSettings SettingsLoader::load(const QProcessEnvironment &environment)
{
    DeploymentSettings settings;
    settings.settingsFile = settingsFilePath(environment);

    std::unique_ptr<QSettings> file;
    // A missing file is not a problem in itself, since the environment can supply the settings.
    if (QFileInfo::exists(settings.settingsFile)) {
        file = std::make_unique<QSettings>(settings.settingsFile, QSettings::IniFormat);
        if (file->status() != QSettings::NoError) {
            settings.problems
                << QStringLiteral("The settings file %1 could not be read.").arg(settings.settingsFile);
            // Dropping the file makes every later lookup rely on the environment alone, so nothing
            // is taken from a half-parsed file.
            file.reset();
        }
    }
    // Looks a setting up in the environment, then in the file. It yields nothing when both lack
    // it, which leaves the choice of a default to each caller.
    auto pick = [&](const QString &envName, const QString &key) {
        if (auto value = fromEnvironment(environment, envName))
            return value;
        return fromFile(file.get(), key);
    };

    settings.defaultTemporaryPassword =
        pick(settingsKey::envDefaultTemporaryPassword, settingsKey::defaultTemporaryPassword);
    // There is deliberately no default here: without a password from either source the settings
    // count as incomplete.
    if (!settings.defaultTemporaryPassword)
        settings.problems << QStringLiteral("defaultTemporaryPassword is missing: set it in %1 or in %2.")
                                 .arg(settings.settingsFile, settingsKey::envDefaultTemporaryPassword);
    settings.storeUrl = pick(settingsKey::envStoreUrl, settingsKey::storeUrl).value_or(QString());

    // Lower-casing makes the choice case-insensitive, so "Firebase" selects the same backend as
    // "firebase". With no setting at all the local backend is used.
    const QString backend =
        pick(settingsKey::envBackend, settingsKey::backend).value_or(QStringLiteral("local")).toLower();
    // An unknown name leaves the kind at its initial value, Local, but the recorded problem keeps
    // the settings from being complete.
    if (backend == QLatin1StringView("firebase"))
        settings.backend = BackendKind::Firebase;
    else if (backend != QLatin1StringView("local"))
        settings.problems << QStringLiteral("Unknown backend \"%1\": use local or firebase.").arg(backend);

    // The folder the file sits in is the data folder unless something names another.
    settings.dataFolder = pick(settingsKey::envDataDir, settingsKey::dataFolder)
                              .value_or(fromEnvironment(environment, settingsKey::envSettings)
                                            ? defaultDataFolder()
                                            : QFileInfo(settings.settingsFile).absolutePath());

    // For the first table row this looks up ORVELLA_FIREBASE_API_KEY and then firebase/apiKey. The
    // options are read whichever backend is chosen; an absent one becomes an empty string.
    for (const FirebaseField &f : firebaseFields())
        settings.firebase.*f.member =
            pick(settingsKey::envFirebasePrefix + f.envName, settingsKey::firebasePrefix + f.key)
                .value_or(QString());
    // Missing options matter only when this backend is selected, so a local installation is not
    // asked for them.
    if (settings.backend == BackendKind::Firebase) {
        for (const FirebaseField &f : firebaseFields())
            if (f.required && (settings.firebase.*f.member).isEmpty())
                settings.firebase.missing << QStringLiteral("The firebase backend needs %1 (%2%3).")
                                                 .arg(f.key, settingsKey::envFirebasePrefix, f.envName);
        // Copied into the general list as well, because isComplete() looks only there.
        settings.problems << settings.firebase.missing;
    }
    return settings;
}

} // namespace orvella::core
