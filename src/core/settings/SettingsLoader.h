#pragma once

#include "DeploymentSettings.h"

#include <QProcessEnvironment>

namespace orvella::core {

// Reads the deployment settings: the settings file (ORVELLA_SETTINGS, else settings.ini in the data
// folder), then the environment variables, which win. Never throws; what is missing or invalid is
// listed in DeploymentSettings::problems.
class SettingsLoader {
public:
    static DeploymentSettings
    load(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    // The data folder when neither the environment nor the file names one.
    static QString defaultDataFolder();
    // Where the settings file is for this environment (ORVELLA_SETTINGS or the data folder's).
    static QString settingsFilePath(const QProcessEnvironment &environment);
};

} // namespace orvella::core
