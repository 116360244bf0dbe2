#include "ScreenRenderer.h"

#include "AppEnvironment.h"
#include "AppRoot.h"
#include "DemoSchool.h"
#include "SceneSupport.h"
#include "SplashPage.h"
#include "cloud/AuthBackend.h"
#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "cloud/WriteBatch.h"
#include "core/device/InMemoryCredentialStore.h"
#include "core/device/InMemoryPreferenceStore.h"
#include "core/l10n/LocaleProvider.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolContext.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/EditModeProvider.h"
#include "features/admin/dashboard/AdminDashboardView.h"
#include "features/admin/dashboard/EditModePassword.h"
#include "features/auth/AuthService.h"
#include "features/auth/LoginPage.h"
#include "features/super_admin/SuperAdminDashboardPage.h"
#include "ui/CountCard.h"
#include "ui/LayoutAlignment.h"
#include "ui/ResponsiveCardGrid.h"
#include "ui/SegmentedToggle.h"

#include <QDialog>
#include <QEventLoop>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

namespace orvella::tools {

namespace {

const QString demoPassword = QStringLiteral("demo-pass-1");
const QString operatorEmail = QStringLiteral("operator@screens.orvella.local");

void seed(cloud::CloudServices &services, const cloud::Timestamp &now)
{
    const DemoSchool demo(now);
    QHash<QString, QString> uidByEmail;
    for (const DemoSchool::Account &account : demo.accounts())
        uidByEmail.insert(account.email,
                          run(services.accountAdministration->createUser(account.email, demoPassword)));
    // One batch: the store answers slowly on purpose (see renderLanguage).
    cloud::WriteBatch batch;
    for (const DemoSchool::Document &document : demo.documents(uidByEmail))
        batch.set(document.path, document.data);
    addStudentSceneDocuments(batch, now);
    addYearEndSceneDocuments(batch, now);
    addPaymentReportSceneDocuments(batch, now);
    addStudentPaymentSceneDocuments(batch, now);
    addOperatorSceneDocuments(batch, now);
    addSettingsSceneData(services, batch, now);
    const QString operatorUid = run(services.accountAdministration->createUser(operatorEmail, demoPassword));
    batch.set(cloud::CollectionPath::parse(model::collection::users).document(operatorUid),
              {{model::field::role, cloud::Value(model::role::superadmin)},
               {model::field::email, cloud::Value(operatorEmail)},
               {model::field::fullName, cloud::Value(QStringLiteral("Platform Operator"))}});
    run(services.documents->commit(std::move(batch)));
}

// The panel's dashboard once every count has arrived and the section has faded in.
features::admin::dashboard::AdminDashboardView *loadedDashboard(features::admin::AdminPanelPage &panel)
{
    waitFor([&] { return !panel.isLoading(); }, "the loaded panel");
    auto *dashboard = qobject_cast<features::admin::dashboard::AdminDashboardView *>(panel.sectionPage());
    if (!dashboard)
        throw std::runtime_error("the panel did not open on the dashboard");
    waitFor(
        [&] {
            for (int i = 0; i < features::admin::dashboard::AdminDashboardView::countCardCount; ++i) {
                if (!dashboard->countCard(i)->shownValue())
                    return false;
            }
            return true;
        },
        "the dashboard's counts");
    QTest::qWait(500); // the section's fade-in
    return dashboard;
}

} // namespace

ScreenRenderer::ScreenRenderer(QDir outputFolder) : m_output(std::move(outputFolder)) {}

QStringList ScreenRenderer::renderAll()
{
    m_output.mkpath(QStringLiteral("."));
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("ku")}) {
        for (const QSize &size : {QSize(1280, 800), QSize(500, 800)})
            renderLanguage(language, size);
    }
    return m_written;
}

void ScreenRenderer::save(QWidget *window, const QString &language, const QSize &size, const QString &name,
                          QWidget *dialog)
{
    QTest::qWait(50); // the last layout and paint
    QPixmap picture = window->grab();
    if (dialog) {
        // A dialog is a window of its own: draw it over the dimmed page, as a screen would show it.
        dialog->adjustSize();
        ui::fitHeightToContent(dialog);
        const QPixmap dialogPicture = dialog->grab();
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
        const QPoint at((picture.width() - dialogPicture.width()) / 2,
                        (picture.height() - dialogPicture.height()) / 2);
        painter.drawPixmap(at, dialogPicture);
    }
    const QString file = m_output.filePath(
        QStringLiteral("%1_%2x%3_%4.png").arg(language).arg(size.width()).arg(size.height()).arg(name));
    if (!picture.save(file))
        throw std::runtime_error("could not write " + file.toStdString());
    m_written.append(file);
}

void ScreenRenderer::renderLanguage(const QString &language, const QSize &size)
{
    QTemporaryDir folder;
    auto clock = std::make_shared<cloud::ManualClock>();
    clock->set(QDateTime(QDate(2026, 12, 16), QTime(10, 30, 15)));
    app::EnvironmentOptions options;
    options.settings.dataFolder = folder.path();
    options.settings.defaultTemporaryPassword = QStringLiteral("unused");
    auto preferences = std::make_unique<core::InMemoryPreferenceStore>();
    preferences->setValue(core::preferenceKey::languageCode, language);
    options.preferences = std::move(preferences);
    options.secureStore = std::make_unique<core::InMemoryCredentialStore>();
    options.clock = clock;
    options.cheapPasswordHashes = true;
    options.processTasks = false;
    // Slow enough that the panel's loading view can be caught.
    options.artificialDelay = std::chrono::milliseconds(150);
    auto environment = app::AppEnvironment::open(std::move(options));
    features::AppContext &context = environment->context();
    seed(environment->services(), clock->now());
    waitFor([&] { return context.localeProvider->isLoaded(); }, "the stored language");

    {
        app::AppRoot root(context);
        root.resize(size);
        root.show();
        QTest::qWait(1100); // the bar half full
        save(&root, language, size, QStringLiteral("01_splash"));
    }

    app::AppRoot root(context, /*startWithSplash=*/false);
    root.resize(size);
    root.show();
    features::auth::LoginPage *login = nullptr;
    waitFor([&] { return (login = find<features::auth::LoginPage>(&root)) != nullptr; }, "the login page");
    QTest::qWait(900); // the entrance animation
    save(&root, language, size, QStringLiteral("02_login"));

    QTest::mouseClick(find<QPushButton>(login, "loginButton"), Qt::LeftButton);
    save(&root, language, size, QStringLiteral("03_login_validation"));

    find<QLineEdit>(login, "emailField")->setText(DemoSchool::adminEmail());
    find<QLineEdit>(login, "passwordField")->setText(QStringLiteral("not-the-password"));
    QTest::mouseClick(find<QPushButton>(login, "loginButton"), Qt::LeftButton);
    waitFor([&] { return find<QLabel>(login, "errorLabel")->isVisible(); }, "the sign-in error");
    save(&root, language, size, QStringLiteral("04_login_error"));

    find<QLineEdit>(login, "passwordField")->setText(demoPassword);
    QTest::mouseClick(find<QPushButton>(login, "loginButton"), Qt::LeftButton);
    features::admin::AdminPanelPage *panel = nullptr;
    waitFor([&] { return (panel = find<features::admin::AdminPanelPage>(&root)) != nullptr; },
            "the admin panel");
    save(&root, language, size, QStringLiteral("05_panel_loading"));

    auto *dashboard = loadedDashboard(*panel);
    save(&root, language, size, QStringLiteral("06_dashboard_view"));

    panel->editMode().setEditMode(true);
    // The mode card is the last one: bring it into view so the picture shows the switch.
    find<ui::ResponsiveCardGrid>(dashboard)->ensureWidgetVisible(find<QWidget>(dashboard, "modeCard"));
    save(&root, language, size, QStringLiteral("07_dashboard_edit"));
    panel->editMode().setEditMode(false);

    auto *toggle = find<ui::SegmentedToggle>(dashboard, "modeToggle");
    auto chooseEdit = [&] { QTest::mouseClick(find<QWidget>(toggle, "segment1"), Qt::LeftButton); };
    auto openDialog = [&](const char *name) {
        QDialog *dialog = nullptr;
        waitFor([&] { return (dialog = find<QDialog>(dashboard, name)) && dialog->isVisible(); }, name);
        return dialog;
    };

    chooseEdit();
    QDialog *setPassword = openDialog("setPasswordDialog");
    save(&root, language, size, QStringLiteral("08_dialog_set_password"), setPassword);
    setPassword->reject();

    const QString uid = context.auth->currentUser()->uid;
    run(context.store->update(
        cloud::CollectionPath::parse(model::collection::users).document(uid),
        {{model::field::editModePasswordHash,
          cloud::Value(features::admin::dashboard::hashEditModePassword(demoPassword))}}));
    chooseEdit();
    QDialog *unlock = openDialog("unlockDialog");
    save(&root, language, size, QStringLiteral("09_dialog_unlock"), unlock);
    QTest::mouseClick(find<QPushButton>(unlock, "changePasswordButton"), Qt::LeftButton);
    QDialog *change = openDialog("changePasswordDialog");
    save(&root, language, size, QStringLiteral("10_dialog_change_password"), change);
    change->reject();
    QTest::qWait(50);

    const Scene scene{
        *panel, [&](const QString &name, QWidget *dialog) { save(&root, language, size, name, dialog); },
        context,
        [&](const QString &name) {
            // One page per language is enough: the printed list does not change with the size.
            if (size.width() != 1280)
                return QString();
            const QString file = m_output.filePath(language + QLatin1Char('_') + name);
            m_written.append(file);
            return file;
        },
        [&](const QString &name, QWidget *window) { save(window, language, size, name); }};
    renderClassScenes(scene);
    renderStudentScenes(scene);
    renderTeacherScenes(scene);
    renderSettingsScenes(scene);
    renderYearEndScenes(scene);
    renderPaymentReportScenes(scene);
    renderPlanScenes(scene);
    renderStudentPaymentScenes(scene);

    // The operator's pages exist in English only.
    if (language != QStringLiteral("en"))
        return;
    run(context.authService->signOut());
    features::auth::LoginPage *operatorLogin = nullptr;
    waitFor([&] { return (operatorLogin = find<features::auth::LoginPage>(&root)) != nullptr; },
            "the login page");
    find<QLineEdit>(operatorLogin, "emailField")->setText(operatorEmail);
    find<QLineEdit>(operatorLogin, "passwordField")->setText(demoPassword);
    QTest::mouseClick(find<QPushButton>(operatorLogin, "loginButton"), Qt::LeftButton);
    features::super_admin::SuperAdminDashboardPage *console = nullptr;
    waitFor(
        [&] { return (console = find<features::super_admin::SuperAdminDashboardPage>(&root)) != nullptr; },
        "the operator's console");
    QTest::qWait(500);
    renderOperatorScenes(
        *console, [&](const QString &name, QWidget *dialog) { save(&root, language, size, name, dialog); });
}

QStringList ScreenRenderer::renderDashboardFrom(const core::DeploymentSettings &settings,
                                                const QString &password)
{
    m_output.mkpath(QStringLiteral("."));
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("ku")}) {
        for (const QSize &size : {QSize(1280, 800), QSize(500, 800)})
            renderDashboard(settings, password, language, size);
    }
    return m_written;
}

void ScreenRenderer::renderDashboard(const core::DeploymentSettings &settings, const QString &password,
                                     const QString &language, const QSize &size)
{
    const QString prefix = core::backendName(settings.backend) + QLatin1Char('_');
    app::EnvironmentOptions options;
    options.settings = settings;
    auto preferences = std::make_unique<core::InMemoryPreferenceStore>();
    preferences->setValue(core::preferenceKey::languageCode, language);
    options.preferences = std::move(preferences);
    options.secureStore = std::make_unique<core::InMemoryCredentialStore>();
    options.processTasks = false;
    auto environment = app::AppEnvironment::open(std::move(options));
    features::AppContext &context = environment->context();
    waitFor([&] { return context.localeProvider->isLoaded(); }, "the stored language");

    app::AppRoot root(context, /*startWithSplash=*/false);
    root.resize(size);
    root.show();
    features::auth::LoginPage *login = nullptr;
    waitFor([&] { return (login = find<features::auth::LoginPage>(&root)) != nullptr; }, "the login page");
    find<QLineEdit>(login, "emailField")->setText(DemoSchool::adminEmail());
    find<QLineEdit>(login, "passwordField")->setText(QStringLiteral("not-the-password"));
    QTest::mouseClick(find<QPushButton>(login, "loginButton"), Qt::LeftButton);
    waitFor([&] { return find<QLabel>(login, "errorLabel")->isVisible(); }, "the sign-in error");
    save(&root, language, size, prefix + QStringLiteral("04_login_error"));

    find<QLineEdit>(login, "passwordField")->setText(password);
    QTest::mouseClick(find<QPushButton>(login, "loginButton"), Qt::LeftButton);
    features::admin::AdminPanelPage *panel = nullptr;
    waitFor([&] { return (panel = find<features::admin::AdminPanelPage>(&root)) != nullptr; },
            "the admin panel");
    loadedDashboard(*panel);
    save(&root, language, size, prefix + QStringLiteral("06_dashboard_view"));
    run(context.authService->signOut());
}

} // namespace orvella::tools
