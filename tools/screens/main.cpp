#include "ScreenRenderer.h"
#include "core/settings/SettingsLoader.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <stdexcept>

// orvella-screens [--out DIR] [--deployed --password P]: renders the pages to PNG files without a
// display.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvella-screens"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders Orvella's pages to PNG files in three languages."));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                                 QStringLiteral("DIR"), QStringLiteral("screens"));
    parser.addOption(out);
    const QCommandLineOption deployed(
        QStringLiteral("deployed"),
        QStringLiteral(
            "Only the sign-in and the dashboard, from the backend the deployment settings name "
            "(ORVELLA_BACKEND, ORVELLA_FIREBASE_*), signed in as the demo school's administrator."));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("The demo administrator's password, with --deployed."),
                                      QStringLiteral("PASSWORD"));
    parser.addOptions({deployed, password});
    parser.process(application);

    orvella::ui::Theme::registerFonts();
    orvella::ui::Theme::applyTheme(application);
    QTextStream console(stdout);
    try {
        orvella::tools::ScreenRenderer renderer{QDir(parser.value(out))};
        QStringList files;
        if (parser.isSet(deployed)) {
            const orvella::core::DeploymentSettings settings = orvella::core::SettingsLoader::load();
            if (!settings.isComplete())
                throw std::runtime_error(settings.problems.join(QLatin1Char(' ')).toStdString());
            files = renderer.renderDashboardFrom(settings, parser.value(password));
        } else {
            files = renderer.renderAll();
        }
        for (const QString &file : files)
            console << file << '\n';
        console << files.size() << " pictures\n";
        return 0;
    } catch (const std::exception &error) {
        QTextStream(stderr) << "orvella-screens: " << error.what() << '\n';
        return 1;
    }
}
