/*
 * Checks how the installed build number and the remote bounds lead to a version status, and how
 * the update dialog acts on that status. The service tests feed a fake configuration into
 * VersionCheckService: initialize() applies the settings and fetches, then checkVersion() compares
 * the build number with the values that are active. The dialog tests skip the service and pass a
 * status straight to showUpdateDialog, with a context whose URL opener is replaced by a lambda.
 */
#include "cloud/CloudError.h"
#include "cloud/RemoteConfig.h"
#include "features/AppContext.h"
#include "features/auth/UpdateDialog.h"
#include "features/auth/VersionCheckService.h"
#include "support/Await.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orvella::features::auth::test {
namespace {

using namespace std::chrono_literals;

// Remote values a test sets; the fetch can fail.
class FakeRemoteConfig final : public cloud::RemoteConfig {
public:
    // Keeps the last settings received, so a test can read what the service asked for.
    cloud::RemoteConfigSettings settings;
    QVariantMap defaults;
    QVariantMap remote; // what a fetch activates
    QVariantMap active;
    bool failFetch = false;

    void setConfigSettings(const cloud::RemoteConfigSettings &s) override { settings = s; }
    void setDefaults(const QVariantMap &d) override { defaults = d; }
    QCoro::Task<bool> fetchAndActivate() override
    {
        // Throwing before the assignment leaves the active values as they were. The function is a
        // coroutine, so the error appears when the task is awaited.
        if (failFetch)
            throw cloud::CloudError(cloud::ErrorCode::DeadlineExceeded,
                                    QStringLiteral("The fetch timed out."));
        active = remote;
        co_return true;
    }
    QString getString(const QString &key) const override { return read(key).toString(); }
    bool getBool(const QString &key) const override { return read(key).toBool(); }
    qint64 getInt(const QString &key) const override { return read(key).toLongLong(); }
    double getDouble(const QString &key) const override { return read(key).toDouble(); }

private:
    QVariant read(const QString &key) const
    {
        // An activated key wins even if its value is 0; the default counts only when the key is
        // absent. A key found in neither gives an invalid QVariant, which reads as 0, false or an
        // empty text.
        return active.contains(key) ? active.value(key) : defaults.value(key);
    }
};

TEST(VersionCheck, InitializeAppliesTheFetchSettingsAndPropagatesAFailedFetch)
{
    FakeRemoteConfig config;
    VersionCheckService service(config, [] { return QStringLiteral("10"); });
    config.failFetch = true;
    // The error has to pass through initialize() unchanged, so the caller decides what a failed
    // fetch means.
    EXPECT_THROW(await(service.initialize()), cloud::CloudError);
    // Recorded although the fetch failed, so initialize() must apply the settings before it
    // fetches.
    EXPECT_EQ(config.settings.fetchTimeout, 20s);
    EXPECT_EQ(config.settings.minimumFetchInterval, 12h);
    // With nothing fetched the defaults hold: no bound, so no update is asked for.
    EXPECT_EQ(service.checkVersion(), VersionStatus::upToDate);
}

TEST(VersionCheck, BuildNumberThatIsNotAnIntegerThrows)
{
    FakeRemoteConfig config;
    // A parser that stops at the first character that is not a digit would read 12a as 12 and
    // 1.2.0 as 1; the whole text has to be a number.
    for (const QString &build : {QStringLiteral("1.2.0"), QStringLiteral(""), QStringLiteral("12a")}) {
        VersionCheckService service(config, [build] { return build; });
        EXPECT_THROW(service.checkVersion(), std::invalid_argument) << build.toStdString();
    }
}

TEST(VersionCheck, RemoteBoundsDecideTheStatus)
{
    struct Case {
        QVariantMap remote;
        VersionStatus expected;
    };
    const QString minimum = VersionCheckService::minimumBuildNumberKey;
    const QString latest = VersionCheckService::latestBuildNumberKey;
    // The installed build is 42. A bound of 0 or a missing one asks for nothing, and a bound equal
    // to the build is met, so latest 42 is up to date while latest 43 offers an update. A minimum
    // of 43 forces one, with or without a latest build, and wins when both bounds are above 42.
    const Case cases[] = {
        {{}, VersionStatus::upToDate},
        {{{minimum, 0}, {latest, 0}}, VersionStatus::upToDate},
        {{{minimum, 40}, {latest, 42}}, VersionStatus::upToDate},
        {{{latest, 43}}, VersionStatus::optionalUpdate},
        {{{minimum, 40}, {latest, 50}}, VersionStatus::optionalUpdate},
        {{{minimum, 43}}, VersionStatus::forceUpdate},
        {{{minimum, 43}, {latest, 50}}, VersionStatus::forceUpdate},
    };
    for (const Case &c : cases) {
        // New for each case, so no active value is carried over from the one before.
        FakeRemoteConfig config;
        config.remote = c.remote;
        VersionCheckService service(config, [] { return QStringLiteral("42"); });
        // The fetch makes the remote values active; without it checkVersion() would see only the
        // defaults.
        await(service.initialize());
        EXPECT_EQ(service.checkVersion(), c.expected) << QDebug::toString(c.remote).toStdString();
    }
}

TEST(UpdateDialogTest, ForcedUpdateCannotBeDismissed)
{
    AppContext context;
    context.settings.storeUrl = QStringLiteral("https://store.example.org/orvella");
    QStringList opened;
    // Records the address instead of opening a browser, and returns true to report success.
    context.openUrl = [&opened](const QString &url) {
        opened << url;
        return true;
    };
    QWidget window;
    window.show();
    // QPointer turns null when the dialog is deleted, so the later checks notice a dismissal
    // without touching a destroyed object.
    QPointer<UpdateDialog> dialog = showUpdateDialog(VersionStatus::forceUpdate, context, &window);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Update Available"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("updateMessage"))->text(),
              QStringLiteral("A critical update is required to continue using the app."));
    // Escape, a Later button and the title bar's close button are the ways out, and a forced
    // update may offer none of them.
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("laterButton")), nullptr);
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    QTest::keyClick(dialog, Qt::Key_Escape);
    // Gives a close or a delayed deletion time to happen before the dialog is looked at.
    QTest::qWait(50);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());

    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("updateNowButton")), Qt::LeftButton);
    // Comparing the whole list also proves that one click opens the store only once.
    EXPECT_EQ(opened, QStringList{context.settings.storeUrl});
    EXPECT_TRUE(dialog->isVisible()); // the store opened, the application stays blocked
    // Nothing above closed the dialog, so the test deletes it itself.
    delete dialog;
}

TEST(UpdateDialogTest, OptionalUpdateOffersLater)
{
    AppContext context;
    context.openUrl = [](const QString &) { return false; };
    QWidget window;
    window.show();
    // When the build is up to date no dialog is made and the caller gets null.
    EXPECT_EQ(showUpdateDialog(VersionStatus::upToDate, context, &window), nullptr);
    QPointer<UpdateDialog> dialog = showUpdateDialog(VersionStatus::optionalUpdate, context, &window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("updateMessage"))->text(),
              QStringLiteral("A new version is available with new features and improvements."));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("laterButton")), Qt::LeftButton);
    // The deletion may come from the event loop after the click, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 2000)); // closed and deleted
}

} // namespace
} // namespace orvella::features::auth::test
