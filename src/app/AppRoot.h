#pragma once

#include "features/AppContext.h"

#include <QMainWindow>
#include <memory>

class QStackedWidget;
class QTranslator;

namespace orvella::app {

class SplashPage;

// The window: title "Orvella", a stack of pages whose first is the splash page, and the current
// language applied from the top (layout direction, Qt's own control texts, formatting locale).
class AppRoot : public QMainWindow {
    Q_OBJECT
public:
    // `context` must outlive the window. With `startWithSplash` false the window opens on the
    // AuthGate (tools that render single pages).
    explicit AppRoot(features::AppContext &context, bool startWithSplash = true, QWidget *parent = nullptr);
    ~AppRoot() override;

    QWidget *currentPage() const;
    // Replaces every page by a new AuthGate.
    void showAuthGate();

private:
    void applyLocale();
    void showSplash();
    void showUpdateDialog(int status);

    features::AppContext &m_context;
    QStackedWidget *m_pages;
    std::unique_ptr<QTranslator> m_qtTranslator;
};

} // namespace orvella::app
