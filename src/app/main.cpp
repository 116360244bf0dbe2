#include "cloud/CloudError.h"
#include "cloud/IndexDefinitions.h"
#include "cloud/local/LocalDocumentStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStandardPaths>

using namespace orvella::cloud;

namespace {

QString dataFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVELLA_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                     : fromEnvironment;
}

QList<CompositeIndex> bundledIndexes()
{
    QFile file(QStringLiteral(":/cloud/firestore.indexes.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw CloudError::internal(QStringLiteral("The bundled index definitions are missing."));
    return parseIndexDefinitions(file.readAll());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvella"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvella"));

    std::unique_ptr<local::LocalDocumentStore> store;
    try {
        store = local::LocalDocumentStore::open({dataFolder(), bundledIndexes(), Clock::system()});
    } catch (const CloudError &error) {
        QMessageBox::critical(nullptr, QStringLiteral("Orvella"), error.message());
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvella"));
    auto *label = new QLabel(QStringLiteral("Orvella\n%1").arg(QDir::toNativeSeparators(store->dataFolder())), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
