/*
 * Turns command-line options into one rendering run and reports the picture paths on stdout. Qt is
 * set up first, then fonts and theme, and only then is the renderer built. Without --deployed it
 * renders directly; with it, the deployment settings must load and be complete before rendering
 * starts. A std::exception from the settings or renderer ends the run with exit code 1.
 */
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
    // Must precede QApplication, which picks its platform plugin on construction. A non-empty
    // value from the caller wins; unset and empty both become offscreen.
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
            "Every scene from the Firebase emulators the deployment settings name (ORVELLA_BACKEND, "
            "ORVELLA_FIREBASE_*), with their rules, each signed in as its account. Empties the "
            "Firestore emulator and writes the demo school afresh for every language."));
    const QCommandLineOption password(
        QStringLiteral("password"),
        QStringLiteral(
            "The demo accounts' password, with --deployed (else ORVELLA_DEFAULT_TEMPORARY_PASSWORD)."),
        QStringLiteral("PASSWORD"));
    parser.addOptions({deployed, password});
    // Exits the process itself on --help or an unknown option, so nothing below runs then.
    parser.process(application);

    orvella::ui::Theme::registerFonts();
    orvella::ui::Theme::applyTheme(application);
    QTextStream console(stdout);
    try {
        orvella::tools::ScreenRenderer renderer{QDir(parser.value(out))};
        QStringList files;
        if (parser.isSet(deployed)) {
            const orvella::core::DeploymentSettings settings = orvella::core::SettingsLoader::load();
            // Joins all the problems into one message, which the catch below prints.
            if (!settings.isComplete())
                throw std::runtime_error(settings.problems.join(QLatin1Char(' ')).toStdString());
            // An explicit --password wins even when empty; with neither source set, the renderer
            // receives an empty string.
            const QString accountsPassword = parser.isSet(password)
                                                 ? parser.value(password)
                                                 : settings.defaultTemporaryPassword.value_or(QString());
            files = renderer.renderAllFrom(settings, accountsPassword);
        } else {
            files = renderer.renderAll();
        }
        // Reached only after the whole run returns, so a failed run lists no paths.
        for (const QString &file : files)
            console << file << '\n';
        console << files.size() << " pictures\n";
        return 0;
    } catch (const std::exception &error) {
        QTextStream(stderr) << "orvella-screens: " << error.what() << '\n';
        return 1;
    }
}
