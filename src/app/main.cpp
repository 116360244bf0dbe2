#include "AppEnvironment.h"
#include "AppRoot.h"
#include "CrashHooks.h"
#include "OrvellaApplication.h"
#include "Version.h"
#include "cloud/CloudError.h"
#include "core/device/KeychainCredentialStore.h"
#include "core/device/SettingsPreferenceStore.h"
#include "core/log/Log.h"
#include "core/settings/SettingsLoader.h"
#include "features/chat/BackgroundMessageHandler.h"
#include "ui/Theme.h"

#include <QMessageBox>

using namespace orvella;

int main(int argc, char *argv[])
{
    // 1. The toolkit first. (Screen orientation has no meaning on the desktop.)
    app::OrvellaApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvella"));
    QApplication::setOrganizationName(QStringLiteral("Orvella"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvella"));
    QApplication::setApplicationVersion(QString::fromLatin1(app::applicationVersion));
    ui::Theme::registerFonts();
    ui::Theme::applyTheme(application);

    // 2. The cloud project: without it the program does not start.
    app::EnvironmentOptions options;
    options.settings = core::SettingsLoader::load();
    for (const QString &problem : std::as_const(options.settings.problems))
        core::log::line(QStringLiteral("Settings: %1").arg(problem));
    options.preferences = std::make_unique<core::SettingsPreferenceStore>();
    options.secureStore = std::make_unique<core::KeychainCredentialStore>();
    std::unique_ptr<app::AppEnvironment> environment;
    try {
        environment = app::AppEnvironment::open(std::move(options));
    } catch (const cloud::CloudError &error) {
        core::log::line(QStringLiteral("Could not open the backend: %1").arg(error.message()));
        QMessageBox::critical(nullptr, QStringLiteral("Orvella"), error.message());
        return 1;
    }

    // 3. Background push messages, then the crash hooks, then the background service.
    features::chat::registerBackgroundMessageHandler();
    app::CrashHooks::install(environment->services().crashReporter.get());
    core::log::line(QStringLiteral("Skipping background service initialization on non-mobile platform."));

    // 4. The holders were created in their order by the environment; now the root.
    app::AppRoot root(environment->context());
    root.resize(1280, 800);
    root.show();
    const int result = QApplication::exec();
    app::CrashHooks::install(nullptr);
    return result;
}
