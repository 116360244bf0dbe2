/*
 * Checks how deployment settings are put together from an ini file and environment variables, and
 * how a settings file is first created. The loader tests write an ini file into a temporary
 * folder, pass SettingsLoader::load a hand-built environment and compare the result field by
 * field. The writer tests go the other way: SettingsWriter::initialize changes the file, then the
 * loader or the file permissions show what it left on disk.
 */
#include "core/settings/SettingsLoader.h"
#include "core/settings/SettingsWriter.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvella::core::test {
namespace {

// GoogleTest builds a new fixture for each test, so each starts with an empty folder, which
// QTemporaryDir deletes when the fixture is destroyed.
class SettingsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a folder
    // that could not be created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Adds to the file rather than replacing it: keys already there and not listed in values
    // survive. A slash in a key makes an ini section, so "backend/type" is stored as type under
    // [backend].
    void writeIni(const QString &file, const QList<std::pair<const char *, const char *>> &values)
    {
        // QSettings writes its pending changes when destroyed, so the file is complete once this
        // function returns and the loader can read it.
        QSettings ini(file, QSettings::IniFormat);
        for (const auto &[key, value] : values)
            ini.setValue(QString::fromUtf8(key), QString::fromUtf8(value));
    }
    QProcessEnvironment environment(const QList<std::pair<const char *, QString>> &values) const
    {
        QProcessEnvironment env; // empty: nothing from the machine running the test
        // Paths derived from HOME stay inside the temporary folder. It is inserted before the
        // values, so a test could still replace it.
        env.insert(QStringLiteral("HOME"), m_dir.path());
        for (const auto &[name, value] : values)
            env.insert(QString::fromUtf8(name), value);
        return env;
    }
    QTemporaryDir m_dir;
};

TEST_F(SettingsTest, FileInTheDataFolderIsReadAndEnvironmentWins)
{
    writeIni(path("settings.ini"), {{"defaultTemporaryPassword", "from-file"},
                                    {"storeUrl", "https://store.example/app"},
                                    {"backend/type", "firebase"},
                                    {"firebase/apiKey", "key-from-file"},
                                    {"firebase/projectId", "proj"},
                                    {"firebase/storageBucket", "bucket"},
                                    {"firebase/appId", "app"},
                                    {"firebase/messagingSenderId", "123"},
                                    {"firebase/authDomain", "proj.example"}});

    // Only the folder is named here; the loader has to find settings.ini in it by itself.
    const DeploymentSettings fromFile =
        SettingsLoader::load(environment({{"ORVELLA_DATA_DIR", m_dir.path()}}));
    EXPECT_EQ(fromFile.defaultTemporaryPassword, QStringLiteral("from-file"));
    EXPECT_EQ(fromFile.storeUrl, QStringLiteral("https://store.example/app"));
    EXPECT_EQ(fromFile.backend, BackendKind::Firebase);
    EXPECT_EQ(fromFile.firebase.apiKey, QStringLiteral("key-from-file"));
    EXPECT_EQ(fromFile.firebase.authDomain, QStringLiteral("proj.example"));
    EXPECT_EQ(fromFile.dataFolder, m_dir.path());
    // On failure this prints the list of problems, which tells which value the loader missed.
    EXPECT_TRUE(fromFile.isComplete()) << qPrintable(fromFile.problems.join(QLatin1Char('\n')));

    // Loads the same, unchanged file again. Variables replace single values, not whole groups:
    // firebase.apiKey becomes key-from-env while firebase.projectId stays proj.
    const DeploymentSettings overridden = SettingsLoader::load(
        environment({{"ORVELLA_DATA_DIR", m_dir.path()},
                     {"ORVELLA_DEFAULT_TEMPORARY_PASSWORD", QStringLiteral("from-env")},
                     {"ORVELLA_BACKEND", QStringLiteral("local")},
                     {"ORVELLA_FIREBASE_API_KEY", QStringLiteral("key-from-env")},
                     {"ORVELLA_FIREBASE_AUTH_EMULATOR_HOST", QStringLiteral("127.0.0.1:9099")},
                     {"ORVELLA_STORE_URL", QStringLiteral("https://env.example")}}));
    EXPECT_EQ(overridden.defaultTemporaryPassword, QStringLiteral("from-env"));
    EXPECT_EQ(overridden.backend, BackendKind::Local);
    EXPECT_EQ(overridden.firebase.apiKey, QStringLiteral("key-from-env"));
    EXPECT_EQ(overridden.firebase.projectId, QStringLiteral("proj")); // the rest still from the file
    EXPECT_EQ(overridden.firebase.authEmulatorHost, QStringLiteral("127.0.0.1:9099"));
    EXPECT_TRUE(fromFile.firebase.authEmulatorHost.isEmpty()); // production unless an emulator is named
    EXPECT_EQ(overridden.storeUrl, QStringLiteral("https://env.example"));
}

TEST_F(SettingsTest, ExplicitSettingsFileAndItsDataFolder)
{
    const QString file = path("elsewhere/orvella.ini");
    QDir().mkpath(m_dir.filePath(QStringLiteral("elsewhere")));
    // The file itself can name the data folder, which need not be the folder the file lies in.
    writeIni(file, {{"defaultTemporaryPassword", "pw"}, {"backend/dataFolder", "/srv/orvella"}});
    const DeploymentSettings settings = SettingsLoader::load(environment({{"ORVELLA_SETTINGS", file}}));
    EXPECT_EQ(settings.settingsFile, file);
    EXPECT_EQ(settings.defaultTemporaryPassword, QStringLiteral("pw"));
    EXPECT_EQ(settings.dataFolder, QStringLiteral("/srv/orvella"));
    // With both given, the variable beats the file: /data is used and not /srv/orvella.
    EXPECT_EQ(SettingsLoader::load(
                  environment({{"ORVELLA_SETTINGS", file}, {"ORVELLA_DATA_DIR", QStringLiteral("/data")}}))
                  .dataFolder,
              QStringLiteral("/data"));
}

TEST_F(SettingsTest, MissingValuesAreReportedNotInvented)
{
    // The password and the API key are left out on purpose, while projectId is given and so must
    // not show up among the problems.
    writeIni(path("settings.ini"), {{"backend/type", "firebase"}, {"firebase/projectId", "proj"}});
    const DeploymentSettings settings =
        SettingsLoader::load(environment({{"ORVELLA_DATA_DIR", m_dir.path()}}));
    EXPECT_FALSE(settings.defaultTemporaryPassword.has_value());
    // The problems are joined and searched for the key name only, so their wording can change as
    // long as the key is still named.
    EXPECT_TRUE(
        settings.problems.join(QLatin1Char('\n')).contains(QStringLiteral("defaultTemporaryPassword")));
    EXPECT_TRUE(settings.problems.join(QLatin1Char('\n')).contains(QStringLiteral("apiKey")));
    EXPECT_FALSE(settings.problems.join(QLatin1Char('\n')).contains(QStringLiteral("projectId")));

    // No file at all: nothing is made up either, and an unknown backend is named.
    QTemporaryDir empty;
    const DeploymentSettings none = SettingsLoader::load(
        environment({{"ORVELLA_DATA_DIR", empty.path()}, {"ORVELLA_BACKEND", QStringLiteral("cloud9")}}));
    EXPECT_FALSE(none.defaultTemporaryPassword.has_value());
    EXPECT_TRUE(none.firebase.apiKey.isEmpty());
    EXPECT_TRUE(none.problems.join(QLatin1Char('\n')).contains(QStringLiteral("cloud9")));
}

TEST_F(SettingsTest, InitStoresARandomPasswordReadableByTheOwnerOnly)
{
    // Nothing has created the data subfolder yet, so initialize must make it as well as the file.
    const QString file = path("data/settings.ini");
    EXPECT_EQ(SettingsWriter::initialize(file), SettingsWriter::Result::Generated);
    // On Unix, Qt reports the owner's rights twice, as Owner and as User flags, so both pairs are
    // expected. The exact comparison also rules out any group, other or execute right.
    EXPECT_EQ(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    const DeploymentSettings settings = SettingsLoader::load(environment({{"ORVELLA_SETTINGS", file}}));
    // Must be fatal: the next line dereferences the optional, which is undefined when it is empty.
    ASSERT_TRUE(settings.defaultTemporaryPassword);
    const QString first = *settings.defaultTemporaryPassword;
    EXPECT_GE(first.size(), 12);

    // A second init keeps it (accounts may already use it); replacing gives a different one.
    writeIni(file, {{"storeUrl", "https://store.example"}});
    // writeIni only added storeUrl, so the file still holds the first password and initialize has
    // something to keep.
    EXPECT_EQ(SettingsWriter::initialize(file), SettingsWriter::Result::KeptExisting);
    EXPECT_EQ(SettingsLoader::load(environment({{"ORVELLA_SETTINGS", file}})).defaultTemporaryPassword,
              first);
    // Passing true replaces the password alone; storeUrl, checked below, has to survive.
    EXPECT_EQ(SettingsWriter::initialize(file, true), SettingsWriter::Result::Generated);
    const DeploymentSettings replaced = SettingsLoader::load(environment({{"ORVELLA_SETTINGS", file}}));
    EXPECT_NE(replaced.defaultTemporaryPassword, first);
    EXPECT_EQ(replaced.storeUrl, QStringLiteral("https://store.example"));
    // Rewriting the file must not widen its rights: masking with the two read flags has to leave
    // nothing.
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST_F(SettingsTest, InitTightensAnExistingFile)
{
    const QString file = path("settings.ini");
    writeIni(file, {{"storeUrl", "https://store.example"}});
    // Opens the file to other users first, so the check below can pass only if initialize takes
    // that right away from a file it did not create.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    SettingsWriter::initialize(file);
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

} // namespace
} // namespace orvella::core::test
