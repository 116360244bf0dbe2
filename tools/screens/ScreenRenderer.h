#pragma once

#include "core/settings/DeploymentSettings.h"

#include <QDir>
#include <QSize>
#include <QString>
#include <QStringList>

namespace orvella::tools {

// Renders the application's pages to PNG files from a freshly seeded local store, in every
// language and window size, without a display.
class ScreenRenderer {
public:
    explicit ScreenRenderer(QDir outputFolder);
    // Returns the files written; throws std::runtime_error when a page could not be reached.
    QStringList renderAll();
    // The sign-in and the dashboard, in every language and size, from the backend the deployment
    // settings name (the firebase emulators seeded by `orvellactl seed-demo --backend firebase`),
    // signed in as the demo school's administrator.
    QStringList renderDashboardFrom(const core::DeploymentSettings &settings, const QString &password);

private:
    void renderLanguage(const QString &language, const QSize &size);
    void renderDashboard(const core::DeploymentSettings &settings, const QString &password,
                         const QString &language, const QSize &size);
    void save(QWidget *window, const QString &language, const QSize &size, const QString &name,
              QWidget *dialog = nullptr);

    QDir m_output;
    QStringList m_written;
};

} // namespace orvella::tools
