// orvella_storage_standin [--port N] [--bucket B]: Cloud Storage for Firebase's REST API on
// 127.0.0.1, in memory, for running the application against the emulators (the Storage emulator
// of firebase-tools needs a download to start). Any signed-in account's token is accepted.

#include "LoopbackServer.h"
#include "StorageStandIn.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."),
                                  QStringLiteral("N"), QStringLiteral("9199"));
    const QCommandLineOption bucket(QStringLiteral("bucket"), QStringLiteral("The bucket served."),
                                    QStringLiteral("B"), QStringLiteral("demo-orvella.appspot.com"));
    parser.addOptions({port, bucket});
    parser.process(application);

    orvella::test::StorageStandIn service(parser.value(bucket),
                                          [](const QByteArray &token) { return !token.isEmpty(); });
    orvella::test::LoopbackServer server(
        [&service](const orvella::test::HttpRequest &request) { return service.handle(request); },
        static_cast<quint16>(parser.value(port).toUInt()));
    QTextStream out(stdout);
    if (!server.isListening()) {
        QTextStream(stderr) << "orvella_storage_standin: cannot listen on port " << parser.value(port)
                            << '\n';
        return 1;
    }
    out << "Storage stand-in for bucket " << parser.value(bucket) << " on " << server.host() << Qt::endl;
    return QCoreApplication::exec();
}
