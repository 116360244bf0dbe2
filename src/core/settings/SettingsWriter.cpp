/*
 * Prepares the settings file of an installation and puts a random temporary password in it. The
 * order matters: the folder and an owner-only file exist before QSettings opens the file and the
 * password is written. Each failing step throws, so a returned result means that a password was
 * kept or stored.
 */
#include "SettingsWriter.h"

#include "SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <stdexcept>

namespace orvella::core {

namespace {

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

QString SettingsWriter::generatePassword(int length)
{
    // No look-alikes (0/O, 1/l/I), so the password survives being read out or copied by hand.
    static const QString alphabet =
        QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString password;
    password.reserve(length);
    // The system generator draws from the operating system's random source, unlike a seeded one
    // whose sequence could be repeated.
    QRandomGenerator *const random = QRandomGenerator::system();
    // The upper bound is exclusive: the 57 characters give indexes 0 to 56.
    for (int i = 0; i < length; ++i)
        password.append(alphabet.at(random->bounded(int(alphabet.size()))));
    return password;
}

SettingsWriter::Result SettingsWriter::initialize(const QString &fileName, bool replace)
{
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        fail(QStringLiteral("Cannot create the folder %1.").arg(info.absolutePath()));

    // Create or tighten the file before a secret goes in; QSettings keeps the permissions it finds.
    QFile file(fileName);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly, ownerOnly))
            fail(QStringLiteral("Cannot create %1: %2").arg(fileName, file.errorString()));
        file.close();
    }
    // Needed for a file that already existed, perhaps with wider permissions; it applies even when
    // its password is then kept.
    if (!file.setPermissions(ownerOnly))
        fail(QStringLiteral("Cannot restrict the permissions of %1.").arg(fileName));

    QSettings settings(fileName, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        fail(QStringLiteral("Cannot read %1.").arg(fileName));
    // An empty stored value counts as no password and is replaced even without `replace`.
    if (!replace && !settings.value(settingsKey::defaultTemporaryPassword).toString().isEmpty())
        return Result::KeptExisting;
    settings.setValue(settingsKey::defaultTemporaryPassword, generatePassword());
    // Writes at once, so that the status below reflects the outcome; otherwise the write could
    // wait until the object is destroyed.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        fail(QStringLiteral("Cannot write %1.").arg(fileName));
    // Saving may put a new file in place of the old one, so the restriction is applied again.
    if (!file.setPermissions(ownerOnly))
        fail(QStringLiteral("Cannot restrict the permissions of %1.").arg(fileName));
    return Result::Generated;
}

} // namespace orvella::core
