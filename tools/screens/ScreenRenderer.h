#pragma once

#include "core/settings/DeploymentSettings.h"

#include <QDir>
#include <QSize>
#include <QString>
#include <QStringList>

namespace orvella::features {
struct AppContext;
}

namespace orvella::tools {

// Renders the application's pages to PNG files from a freshly seeded local store, in every
// language and window size, without a display.
class ScreenRenderer {
public:
    explicit ScreenRenderer(QDir outputFolder);
    // Returns the files written; throws std::runtime_error when a page could not be reached.
    QStringList renderAll();
    // Every scene, in every language and size, from the Firebase emulators the deployment settings
    // name, with their security rules: before each language the Firestore emulator is emptied and
    // the demo school and the scenes' data written afresh (accounts with `password`), then each
    // scene is reached signed in as its account, as on the local store. Files are named
    // `<language>_<size>_firebase_<scene>.png`.
    QStringList renderAllFrom(const core::DeploymentSettings &settings, const QString &password);

private:
    void renderLanguage(const QString &language, const QSize &size);
    void renderDeployed(const core::DeploymentSettings &settings, const QString &password,
                        const QString &language, const QSize &size);
    // From the splash to the operator's console, on whatever backend `context` holds.
    void renderScenes(features::AppContext &context, const QString &language, const QSize &size,
                      const QString &prefix, const QString &password);
    void save(QWidget *window, const QString &language, const QSize &size, const QString &name,
              QWidget *dialog = nullptr);

    QDir m_output;
    QStringList m_written;
};

} // namespace orvella::tools
