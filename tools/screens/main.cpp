#include "ScreenRenderer.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <stdexcept>

// orvella-screens [--out DIR]: renders the pages to PNG files without a display.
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
    parser.process(application);

    orvella::ui::Theme::registerFonts();
    orvella::ui::Theme::applyTheme(application);
    QTextStream console(stdout);
    try {
        orvella::tools::ScreenRenderer renderer{QDir(parser.value(out))};
        const QStringList files = renderer.renderAll();
        for (const QString &file : files)
            console << file << '\n';
        console << files.size() << " pictures\n";
        return 0;
    } catch (const std::exception &error) {
        QTextStream(stderr) << "orvella-screens: " << error.what() << '\n';
        return 1;
    }
}
