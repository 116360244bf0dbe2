/*
 * Runs the window's page stack and applies the language to the whole application. The window
 * starts on the splash page or directly on the gate, and the splash page's signals decide when the
 * gate replaces it or an update dialog appears. The context is given a callback that brings back a
 * new gate from elsewhere in the application. Changes of locale come in by signal and are applied
 * without rebuilding the pages here.
 */
#include "AppRoot.h"

#include "SplashPage.h"
#include "Version.h"
#include "core/l10n/LocaleProvider.h"
#include "features/admin/AdminPanelPage.h"
#include "features/auth/AuthGate.h"
#include "features/auth/UpdateDialog.h"
#include "features/auth/VersionCheckService.h"
#include "features/super_admin/SuperAdminDashboardPage.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QTranslator>

namespace orvella::app {

namespace {

// The service lives in the coroutine's frame, so it lasts across the await. Initialization has to
// finish before the version is checked.
QCoro::Task<features::auth::VersionStatus> runVersionCheck(features::AppContext &context)
{
    features::auth::VersionCheckService service(*context.remoteConfig,
                                                [] { return QString::fromLatin1(buildNumber); });
    co_await service.initialize();
    co_return service.checkVersion();
}

} // namespace

AppRoot::AppRoot(features::AppContext &context, bool startWithSplash, QWidget *parent)
    : QMainWindow(parent), m_context(context), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("appRoot"));
    setWindowTitle(QStringLiteral("Orvella"));
    setCentralWidget(m_pages);
    connect(context.localeProvider, &core::LocaleProvider::localeChanged, this, &AppRoot::applyLocale);
    // The context outlives the window, so the callback holds a guarded pointer and does nothing
    // once the window is gone.
    m_context.resetToAuthGate = [self = QPointer<AppRoot>(this)] {
        if (self)
            self->showAuthGate();
    };
    // Runs before the first page is created, so that page is built with the right direction and
    // locale.
    applyLocale();
    if (startWithSplash)
        showSplash();
    else
        showAuthGate();
}

// The translator is taken out of the application before its owner frees it, and the context's
// callback into this window is cleared.
AppRoot::~AppRoot()
{
    if (m_qtTranslator)
        QCoreApplication::removeTranslator(m_qtTranslator.get());
    m_context.resetToAuthGate = nullptr;
}

QWidget *AppRoot::currentPage() const
{
    return m_pages->currentWidget();
}

void AppRoot::applyLocale()
{
    const core::AppLocalizations l10n = m_context.localeProvider->localizations();
    // Kurdish has no layout data of its own: right-to-left is forced here, like Arabic.
    QApplication::setLayoutDirection(l10n.layoutDirection());
    QLocale::setDefault(l10n.formattingLocale());
    // The previous translator goes first, so switching from Arabic to English or Kurdish leaves no
    // Arabic control texts behind.
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
    }
    // Qt's own control texts: Arabic from Qt's translations; English stays for Kurdish.
    if (l10n.language() == core::AppLanguage::Arabic) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral("qtbase_ar"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            // Installed and kept only when the file was loaded; otherwise the local pointer frees
            // it and Qt's texts stay in English.
            QCoreApplication::installTranslator(translator.get());
            m_qtTranslator = std::move(translator);
        }
    }
}

void AppRoot::showSplash()
{
    auto *splash = new SplashPage(
        m_context.clock, [this] { return runVersionCheck(m_context); }, m_pages);
    // The gate is shown first, and an optional update dialog follows 100 ms later on top of it. A
    // required update takes the other signal below, which opens the dialog without moving on to
    // the gate.
    connect(splash, &SplashPage::handOver, this, [this](features::auth::VersionStatus status) {
        showAuthGate();
        if (status == features::auth::VersionStatus::optionalUpdate)
            QTimer::singleShot(
                100, this, [this] { showUpdateDialog(int(features::auth::VersionStatus::optionalUpdate)); });
    });
    connect(splash, &SplashPage::updateRequired, this,
            [this] { showUpdateDialog(int(features::auth::VersionStatus::forceUpdate)); });
    m_pages->addWidget(splash);
    m_pages->setCurrentWidget(splash);
}

// The status travels as an int, so the header needs no declaration of the enum; it is cast back
// here.
void AppRoot::showUpdateDialog(int status)
{
    features::auth::showUpdateDialog(static_cast<features::auth::VersionStatus>(status), m_context, this);
}

void AppRoot::showAuthGate()
{
    features::auth::RolePages pages;
    // The gate receives functions, not pages, so a role's page is built only when one is called.
    pages.admin = [this](QWidget *parent) -> QWidget * {
        return new features::admin::AdminPanelPage(m_context, parent);
    };
    pages.superAdmin = [this](QWidget *parent) -> QWidget * {
        return new features::super_admin::SuperAdminDashboardPage(m_context, parent);
    };
    auto *gate = new features::auth::AuthGate(m_context, std::move(pages), m_pages);
    gate->setObjectName(QStringLiteral("authGate"));
    // Every earlier page goes, so nothing can lead back to it.
    while (m_pages->count() > 0) {
        // Removing index 0 shifts the rest down, so the loop empties the stack. Removal does not
        // delete a page, and deletion is deferred because this method can run inside a signal of
        // the page being removed, as with the splash page.
        QWidget *old = m_pages->widget(0);
        m_pages->removeWidget(old);
        old->deleteLater();
    }
    m_pages->addWidget(gate);
    m_pages->setCurrentWidget(gate);
}

} // namespace orvella::app
