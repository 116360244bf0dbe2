/*
 * Drives the application's real widgets through a scripted visit and saves each stop as a PNG. A
 * run is made for each pair of language and window size: it seeds a store, opens an environment on
 * it under a fixed clock, and hands the context to renderScenes, which goes from splash to login,
 * dashboard and section scenes. The local and the emulator runs differ in how they seed and open
 * the store, and share seed and renderScenes. Seeding must finish before the environment's pages
 * load, and the sign-in uses the password the accounts were seeded with. Paths collect in
 * m_written, and a step that is not reached in time throws and ends the whole run.
 */
#include "ScreenRenderer.h"

#include "AppEnvironment.h"
#include "AppRoot.h"
#include "DemoSchool.h"
#include "SceneSupport.h"
#include "SplashPage.h"
#include "cloud/AuthBackend.h"
#include "cloud/Clock.h"
#include "cloud/CloudServices.h"
#include "cloud/DocumentStore.h"
#include "cloud/ObjectStorage.h"
#include "cloud/WriteBatch.h"
#include "cloud/firebase/FirebaseAdminServices.h"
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
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <limits>

namespace orvella::tools {

namespace {

// Used by the local runs for seeding and for signing in; the emulator runs take their password
// from the caller instead.
const QString demoPassword = QStringLiteral("demo-pass-1");
// Seeding creates this account and renderScenes later signs in with it, so both must use this one
// constant.
const QString operatorEmail = QStringLiteral("operator@screens.orvella.local");
constexpr qsizetype firestoreBatchLimit = 500;

// An account of that e-mail with that password: created, or (on a backend seeded before) found and
// given the password.
QString account(cloud::AccountAdministration &accounts, const QString &email, const QString &password)
{
    // A found account may carry another password or be disabled from earlier use, so both are
    // reset before its uid is reused. On the emulators this is the usual path after the first run,
    // because only Firestore is emptied between runs and the accounts stay.
    if (const std::optional<cloud::AccountRecord> found = run(accounts.findByEmail(email))) {
        run(accounts.setPassword(found->uid, password));
        run(accounts.setDisabled(found->uid, false));
        return found->uid;
    }
    return run(accounts.createUser(email, password));
}

// The demo school, the scenes' own documents and files, and the platform operator. `batchLimit`:
// Firestore takes at most 500 writes in one commit; the local store any number.
void seed(cloud::DocumentStore &documents, cloud::AccountAdministration &accounts,
          cloud::ObjectStorage &storage, const cloud::Timestamp &now, const QString &password,
          qsizetype batchLimit)
{
    // The accounts come first because the documents are built from the uids the backend handed
    // out, looked up by e-mail.
    const DemoSchool demo(now);
    QHash<QString, QString> uidByEmail;
    for (const DemoSchool::Account &demoAccount : demo.accounts())
        uidByEmail.insert(demoAccount.email, account(accounts, demoAccount.email, password));
    // Collects the writes of all the scenes without a limit; the loop at the end cuts them into
    // commits the store accepts.
    cloud::WriteBatch all;
    for (const DemoSchool::Document &document : demo.documents(uidByEmail))
        all.set(document.path, document.data);
    addStudentSceneDocuments(all, now);
    addYearEndSceneDocuments(all, now);
    addPaymentReportSceneDocuments(all, now);
    addStudentPaymentSceneDocuments(all, now);
    addOperatorSceneDocuments(all, now);
    addSettingsSceneData(storage, all, now);
    // The operator's document is filed under the uid of the account, so the account has to exist
    // before the path can be built.
    const QString operatorUid = account(accounts, operatorEmail, password);
    all.set(cloud::CollectionPath::parse(model::collection::users).document(operatorUid),
            {{model::field::role, cloud::Value(model::role::superadmin)},
             {model::field::email, cloud::Value(operatorEmail)},
             {model::field::fullName, cloud::Value(QStringLiteral("Platform Operator"))}});
    // As few commits as the store allows: the local store answers slowly on purpose (see renderLanguage).
    const QList<cloud::Write> &writes = all.writes();
    // With 1,200 writes and a limit of 500, the starts are 0, 500 and 1000, and the last commit
    // holds 200. With the largest qsizetype as the limit, the first pass takes everything and
    // start then lies past the end, so there is a single commit.
    for (qsizetype start = 0; start < writes.size(); start += batchLimit) {
        cloud::WriteBatch batch;
        for (qsizetype i = start; i < std::min(writes.size(), start + batchLimit); ++i) {
            const cloud::Write &write = writes.at(i);
            // Only Set writes are copied over below. Another kind would be lost or changed in the
            // copying, so a scene that adds one stops the run here.
            if (write.kind != cloud::Write::Kind::Set)
                throw std::logic_error("the scenes seed whole documents only");
            batch.set(write.path, write.data, write.merge);
        }
        // Waits for each commit before building the next, so everything is stored when seed
        // returns.
        run(documents.commit(std::move(batch)));
    }
}

// Empties the Firestore emulator's database, so that each language starts from the same documents,
// as each local picture starts from a fresh store.
void emptyFirestoreEmulator(const QString &host, const QString &projectId)
{
    // Makes the asynchronous request look synchronous: a local event loop runs until the reply has
    // finished, and a network error becomes an exception, so no seeding follows a failed clearing.
    QNetworkAccessManager network;
    const QUrl url(QStringLiteral("http://%1/emulator/v1/projects/%2/databases/(default)/documents")
                       .arg(host, projectId));
    QNetworkRequest request(url);
    // The emulator accepts this token as an administrator's, so the deletion is not held back by
    // the security rules.
    request.setRawHeader("Authorization", "Bearer owner");
    QNetworkReply *reply = network.deleteResource(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The reply is only marked here and is deleted once control is back in an event loop, so
    // reading its error below is still valid.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error("could not empty the Firestore emulator at " + host.toStdString() + ": " +
                                 reply->errorString().toStdString());
}

// A clock that stands still at a set moment. Seeding and the pages read the same one, so due
// dates, overdue marks and shown times come out the same whenever the tool runs.
std::shared_ptr<cloud::ManualClock> sceneClock()
{
    auto clock = std::make_shared<cloud::ManualClock>();
    clock->set(QDateTime(QDate(2026, 12, 16), QTime(10, 30, 15)));
    return clock;
}

// The panel's dashboard once every count has arrived and the section has faded in.
features::admin::dashboard::AdminDashboardView *loadedDashboard(features::admin::AdminPanelPage &panel)
{
    // The section page is only asked for after the panel has loaded; before that the cast below
    // could miss the dashboard and throw too early.
    waitFor([&] { return !panel.isLoading(); }, "the loaded panel");
    auto *dashboard = qobject_cast<features::admin::dashboard::AdminDashboardView *>(panel.sectionPage());
    if (!dashboard)
        throw std::runtime_error("the panel did not open on the dashboard");
    // A card without a value ends the check, and waitFor asks again until all of them show one or
    // its ten seconds are over.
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

// Three languages in two sizes make six runs, each with its own environment and store, so nothing
// a scene changes reaches the next run.
QStringList ScreenRenderer::renderAll()
{
    // Creates the output folder itself, with its missing parents. If that fails, it shows when
    // save cannot write the first picture.
    m_output.mkpath(QStringLiteral("."));
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("ku")}) {
        for (const QSize &size : {QSize(1280, 800), QSize(500, 800)})
            renderLanguage(language, size);
    }
    return m_written;
}

// Grabs the widget as it stands, so the caller must first have waited for the state it wants.
// Without a dialog the grabbed window is the whole picture.
void ScreenRenderer::save(QWidget *window, const QString &language, const QSize &size, const QString &name,
                          QWidget *dialog)
{
    QTest::qWait(50); // the last layout and paint
    QPixmap picture = window->grab();
    if (dialog) {
        // A dialog is a window of its own: draw it over the dimmed page, as a screen would show it.
        dialog->adjustSize();
        // Comes after adjustSize, which may change the width, and before the grab, which needs the
        // final height.
        ui::fitHeightToContent(dialog);
        const QPixmap dialogPicture = dialog->grab();
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
        // Centres the dialog: one of 400x300 over a 1280x800 page lands at (440, 250). A dialog
        // taller than the page gets a negative offset and is cut at top and bottom alike.
        const QPoint at((picture.width() - dialogPicture.width()) / 2,
                        (picture.height() - dialogPicture.height()) / 2);
        painter.drawPixmap(at, dialogPicture);
    }
    // Gives, for example, en_1280x800_01_splash.png. A scene that reuses a name within a run
    // overwrites the earlier picture, so names must be unique.
    const QString file = m_output.filePath(
        QStringLiteral("%1_%2x%3_%4.png").arg(language).arg(size.width()).arg(size.height()).arg(name));
    if (!picture.save(file))
        throw std::runtime_error("could not write " + file.toStdString());
    m_written.append(file);
}

// Runs all scenes against a local store in a temporary folder. The folder is declared before the
// environment, so it is destroyed after it, when the store inside is no longer in use.
void ScreenRenderer::renderLanguage(const QString &language, const QSize &size)
{
    QTemporaryDir folder;
    auto clock = sceneClock();
    app::EnvironmentOptions options;
    options.settings.dataFolder = folder.path();
    options.settings.defaultTemporaryPassword = QStringLiteral("unused");
    auto preferences = std::make_unique<core::InMemoryPreferenceStore>();
    // Set before the environment opens, because the language is read from the preferences at the
    // start; the wait further down makes sure it has been read before a page is drawn.
    preferences->setValue(core::preferenceKey::languageCode, language);
    options.preferences = std::move(preferences);
    options.secureStore = std::make_unique<core::InMemoryCredentialStore>();
    // The same clock object also gives seed its time below.
    options.clock = clock;
    options.cheapPasswordHashes = true;
    options.processTasks = false;
    // Slow enough that the panel's loading view can be caught.
    options.artificialDelay = std::chrono::milliseconds(150);
    auto environment = app::AppEnvironment::open(std::move(options));
    features::AppContext &context = environment->context();
    cloud::CloudServices &services = environment->services();
    // The local store has no limit on a commit, so everything goes in one, and the artificial
    // delay is not paid again for each batch.
    seed(*services.documents, *services.accountAdministration, *services.storage, clock->now(), demoPassword,
         std::numeric_limits<qsizetype>::max());
    waitFor([&] { return context.localeProvider->isLoaded(); }, "the stored language");
    renderScenes(context, language, size, QString(), demoPassword);
}

// Plays the visit in a fixed order, where each step starts from the state the previous one left:
// the login page keeps its e-mail, the panel its section and mode. A step moved or dropped can
// therefore break those after it.
void ScreenRenderer::renderScenes(features::AppContext &context, const QString &language, const QSize &size,
                                  const QString &prefix, const QString &password)
{
    const auto save = [&](QWidget *window, const QString &name, QWidget *dialog = nullptr) {
        this->save(window, language, size, prefix + name, dialog);
    };
    {
        // The splash gets a root of its own, destroyed at the end of this block, so the searches
        // below cannot meet its widgets. The second root skips the splash.
        app::AppRoot root(context);
        root.resize(size);
        root.show();
        QTest::qWait(1100); // the bar half full
        save(&root, QStringLiteral("01_splash"));
    }

    app::AppRoot root(context, /*startWithSplash=*/false);
    root.resize(size);
    root.show();
    features::auth::LoginPage *login = nullptr;
    waitFor([&] { return (login = find<features::auth::LoginPage>(&root)) != nullptr; }, "the login page");
    QTest::qWait(900); // the entrance animation
    save(&root, QStringLiteral("02_login"));

    // Nothing has been typed yet, so the click brings up the messages for empty fields.
    QTest::mouseClick(find<QPushButton>(login, "loginButton"), Qt::LeftButton);
    save(&root, QStringLiteral("03_login_validation"));

    find<QLineEdit>(login, "emailField")->setText(DemoSchool::adminEmail());
    find<QLineEdit>(login, "passwordField")->setText(QStringLiteral("not-the-password"));
    QTest::mouseClick(find<QPushButton>(login, "loginButton"), Qt::LeftButton);
    // Being found is not enough: the label is picked up by name and the picture needs it visible,
    // which happens once the sign-in has been refused.
    waitFor([&] { return find<QLabel>(login, "errorLabel")->isVisible(); }, "the sign-in error");
    save(&root, QStringLiteral("04_login_error"));

    // Only the password is replaced; the e-mail typed for the failed attempt is still in its
    // field.
    find<QLineEdit>(login, "passwordField")->setText(password);
    QTest::mouseClick(find<QPushButton>(login, "loginButton"), Qt::LeftButton);
    features::admin::AdminPanelPage *panel = nullptr;
    waitFor([&] { return (panel = find<features::admin::AdminPanelPage>(&root)) != nullptr; },
            "the admin panel");
    // Taken as soon as the panel exists, before loadedDashboard waits for the data. In the local
    // runs the 150 ms delay outlasts the 50 ms that save waits, so the loading view is still
    // there.
    save(&root, QStringLiteral("05_panel_loading"));

    auto *dashboard = loadedDashboard(*panel);
    save(&root, QStringLiteral("06_dashboard_view"));

    // Sets the mode directly, without the password dialogs, which get their own pictures below. It
    // is switched back afterwards so that choosing edit on the toggle is a real change again.
    panel->editMode().setEditMode(true);
    // The mode card is the last one: bring it into view so the picture shows the switch.
    find<ui::ResponsiveCardGrid>(dashboard)->ensureWidgetVisible(find<QWidget>(dashboard, "modeCard"));
    save(&root, QStringLiteral("07_dashboard_edit"));
    panel->editMode().setEditMode(false);

    auto *toggle = find<ui::SegmentedToggle>(dashboard, "modeToggle");
    auto chooseEdit = [&] { QTest::mouseClick(find<QWidget>(toggle, "segment1"), Qt::LeftButton); };
    // Checks visibility as well as the name, since a dialog that exists but is not shown yet would
    // give an unfinished picture.
    auto openDialog = [&](const char *name) {
        QDialog *dialog = nullptr;
        waitFor([&] { return (dialog = find<QDialog>(dashboard, name)) && dialog->isVisible(); }, name);
        return dialog;
    };

    // The admin's document holds no edit mode password yet, which is why this choice leads to the
    // dialog for setting one.
    chooseEdit();
    QDialog *setPassword = openDialog("setPasswordDialog");
    save(&root, QStringLiteral("08_dialog_set_password"), setPassword);
    setPassword->reject();

    // Stores the hash directly instead of filling in the dialog. With a password on record, the
    // same click now leads to the unlock dialog, from which the change dialog is reached.
    const QString uid = context.auth->currentUser()->uid;
    run(context.store->update(cloud::CollectionPath::parse(model::collection::users).document(uid),
                              {{model::field::editModePasswordHash,
                                cloud::Value(features::admin::dashboard::hashEditModePassword(password))}}));
    chooseEdit();
    QDialog *unlock = openDialog("unlockDialog");
    save(&root, QStringLiteral("09_dialog_unlock"), unlock);
    QTest::mouseClick(find<QPushButton>(unlock, "changePasswordButton"), Qt::LeftButton);
    QDialog *change = openDialog("changePasswordDialog");
    save(&root, QStringLiteral("10_dialog_change_password"), change);
    change->reject();
    // Gives the closed dialog time to go before the section scenes look for theirs.
    QTest::qWait(50);

    // The functions capture locals of this method by reference, so a scene may use them only
    // during its render call and must not keep them.
    const Scene scene{*panel, [&](const QString &name, QWidget *dialog) { save(&root, name, dialog); },
                      context,
                      [&](const QString &name) {
                          // One page per language is enough: the printed list does not change with the size.
                          if (size.width() != 1280)
                              return QString();
                          // The name carries no size, as in en_ followed by the given name, so a
                          // second size would overwrite the file. At other widths the empty path
                          // tells the scene to write none. The file is listed before the scene has
                          // written it.
                          const QString file = m_output.filePath(language + QLatin1Char('_') + prefix + name);
                          m_written.append(file);
                          return file;
                      },
                      [&](const QString &name, QWidget *window) { save(window, name); }};
    // All of these share one panel and one store, so each must cope with what the one before left
    // behind; the settings scenes, for instance, end on their own section with edit mode off.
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
    // Signing out brings back a login page, so it is searched for anew. The panel, the dashboard
    // and the scene above belong to the admin's session and must not be used from here on.
    run(context.authService->signOut());
    features::auth::LoginPage *operatorLogin = nullptr;
    waitFor([&] { return (operatorLogin = find<features::auth::LoginPage>(&root)) != nullptr; },
            "the login page");
    find<QLineEdit>(operatorLogin, "emailField")->setText(operatorEmail);
    find<QLineEdit>(operatorLogin, "passwordField")->setText(password);
    QTest::mouseClick(find<QPushButton>(operatorLogin, "loginButton"), Qt::LeftButton);
    features::super_admin::SuperAdminDashboardPage *console = nullptr;
    waitFor(
        [&] { return (console = find<features::super_admin::SuperAdminDashboardPage>(&root)) != nullptr; },
        "the operator's console");
    QTest::qWait(500);
    renderOperatorScenes(*console, [&](const QString &name, QWidget *dialog) { save(&root, name, dialog); });
}

// Checks everything before the first write: the backend must be Firebase with all three emulator
// hosts set, and a password must be given. If one is missing it throws, and nothing has been
// emptied or seeded.
QStringList ScreenRenderer::renderAllFrom(const core::DeploymentSettings &settings, const QString &password)
{
    const core::FirebaseOptions &firebase = settings.firebase;
    // Each language starts from the demo school written afresh: nobody's real data may be there.
    if (settings.backend != core::BackendKind::Firebase || firebase.authEmulatorHost.isEmpty() ||
        firebase.firestoreEmulatorHost.isEmpty() || firebase.storageEmulatorHost.isEmpty())
        throw std::runtime_error(
            "--deployed renders from the Firebase emulators only (ORVELLA_BACKEND=firebase "
            "and the three ORVELLA_FIREBASE_*_EMULATOR_HOST settings): it writes the demo "
            "school there afresh for every language");
    if (password.isEmpty())
        throw std::runtime_error("--deployed needs the demo accounts' password (--password, or "
                                 "ORVELLA_DEFAULT_TEMPORARY_PASSWORD)");
    m_output.mkpath(QStringLiteral("."));
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("ku")}) {
        for (const QSize &size : {QSize(1280, 800), QSize(500, 800)})
            renderDeployed(settings, password, language, size);
    }
    return m_written;
}

// Works in two phases. The administrator's services empty and seed the emulators and are closed at
// the end of their block; then the application opens with the caller's settings and signs in like
// a user, under the security rules.
void ScreenRenderer::renderDeployed(const core::DeploymentSettings &settings, const QString &password,
                                    const QString &language, const QSize &size)
{
    const core::FirebaseOptions &firebase = settings.firebase;
    auto clock = sceneClock();
    {
        // As the platform's administrator: outside the rules, as `orvellactl seed-demo` writes.
        cloud::firebase::FirebaseAdminOptions adminOptions;
        adminOptions.projectId = firebase.projectId;
        adminOptions.storageBucket = firebase.storageBucket;
        adminOptions.authEmulatorHost = firebase.authEmulatorHost;
        adminOptions.firestoreEmulatorHost = firebase.firestoreEmulatorHost;
        adminOptions.storageEmulatorHost = firebase.storageEmulatorHost;
        cloud::firebase::FirebaseAdminServices admin =
            cloud::firebase::openFirebaseAdminServices(adminOptions);
        // Must come before seed, which would otherwise lose what it has just written. It clears
        // documents only: accounts and stored files stay in their emulators.
        emptyFirestoreEmulator(firebase.firestoreEmulatorHost, admin.projectId);
        seed(*admin.documents, *admin.accounts, *admin.storage, clock->now(), password, firestoreBatchLimit);
    }
    app::EnvironmentOptions options;
    options.settings = settings;
    auto preferences = std::make_unique<core::InMemoryPreferenceStore>();
    preferences->setValue(core::preferenceKey::languageCode, language);
    options.preferences = std::move(preferences);
    options.secureStore = std::make_unique<core::InMemoryCredentialStore>();
    // The seeded dates and the pages' "now" agree, as in the local pictures.
    options.clock = clock;
    options.processTasks = false;
    auto environment = app::AppEnvironment::open(std::move(options));
    features::AppContext &context = environment->context();
    waitFor([&] { return context.localeProvider->isLoaded(); }, "the stored language");
    // The backend's name goes in front of the scene's, as in en_1280x800_firebase_01_splash.png,
    // so these pictures can lie beside the local ones without replacing them.
    renderScenes(context, language, size, core::backendName(settings.backend) + QLatin1Char('_'), password);
}

} // namespace orvella::tools
