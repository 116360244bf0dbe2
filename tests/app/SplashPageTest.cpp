#include "SplashPage.h"

#include "cloud/Clock.h"
#include "cloud/CloudError.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvella;
using features::auth::VersionStatus;

namespace {

struct SplashRun {
    std::optional<VersionStatus> handedOver;
    bool updateRequired = false;
    qint64 elapsedMs = 0;
};

// Shows a splash page with the given check and waits up to `timeoutMs` for it to hand over.
SplashRun runSplash(app::SplashPage::VersionCheck check, std::shared_ptr<cloud::ManualClock> clock,
                    int timeoutMs)
{
    SplashRun run;
    app::SplashPage page(clock, std::move(check));
    QObject::connect(&page, &app::SplashPage::handOver, &page,
                     [&](VersionStatus status) { run.handedOver = status; });
    QObject::connect(&page, &app::SplashPage::updateRequired, &page, [&] { run.updateRequired = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    page.resize(500, 800);
    page.show();
    (void)QTest::qWaitFor([&] { return run.handedOver.has_value() || run.updateRequired; }, timeoutMs);
    run.elapsedMs = elapsed.elapsed();
    return run;
}

} // namespace

TEST(SplashPage, FailedCheckStillHandsOverAfterTheMinimumTime)
{
    auto clock = std::make_shared<cloud::ManualClock>();
    const SplashRun run = runSplash(
        [clock]() -> QCoro::Task<VersionStatus> {
            // No network: the check fails at once. The clock stands still, so the page waits the
            // whole 2.2 seconds on its timer.
            throw cloud::CloudError::unavailable(QStringLiteral("offline"));
            co_return VersionStatus::upToDate;
        },
        clock, 4000);
    ASSERT_TRUE(run.handedOver.has_value());
    EXPECT_EQ(*run.handedOver, VersionStatus::upToDate);
    EXPECT_GE(run.elapsedMs, 2200);
    EXPECT_LT(run.elapsedMs, 3200);
    EXPECT_FALSE(run.updateRequired);
}

TEST(SplashPage, SlowCheckHandsOverAtOnce)
{
    auto clock = std::make_shared<cloud::ManualClock>();
    const SplashRun run = runSplash(
        [clock]() -> QCoro::Task<VersionStatus> {
            clock->advanceMSecs(3000); // the check took three seconds
            co_return VersionStatus::optionalUpdate;
        },
        clock, 1000);
    ASSERT_TRUE(run.handedOver.has_value());
    EXPECT_EQ(*run.handedOver, VersionStatus::optionalUpdate);
    EXPECT_LT(run.elapsedMs, 500);
}

TEST(SplashPage, RequiredUpdateStaysOnTheSplash)
{
    auto clock = std::make_shared<cloud::ManualClock>();
    const SplashRun run = runSplash(
        [clock]() -> QCoro::Task<VersionStatus> {
            clock->advanceMSecs(3000);
            co_return VersionStatus::forceUpdate;
        },
        clock, 1000);
    EXPECT_TRUE(run.updateRequired);
    EXPECT_FALSE(run.handedOver.has_value());
}

TEST(SplashPage, BarFillsOverTwoSeconds)
{
    auto clock = std::make_shared<cloud::ManualClock>();
    // A required update keeps the page, so the bar can be watched to the end.
    app::SplashPage page(clock, []() -> QCoro::Task<VersionStatus> { co_return VersionStatus::forceUpdate; });
    page.show();
    QTest::qWait(1000);
    EXPECT_GT(page.barProgress(), 0.3);
    EXPECT_LT(page.barProgress(), 0.8);
    QTest::qWait(1200);
    EXPECT_DOUBLE_EQ(page.barProgress(), 1.0);
}
