/*
 * Runs the application's root widget and its crash hooks against the test fixture. The AppRoot
 * tests change the language or the remote configuration and then look at the current page, the
 * dialogs and Qt's application-wide settings. The CrashHooks test throws once from an event
 * handler and once from a detached coroutine, and reads what reached a recording reporter.
 */
#include "AppRoot.h"

#include "CrashHooks.h"
#include "SplashPage.h"
#include "cloud/CrashReporter.h"
#include "core/async/Detached.h"
#include "features/auth/AuthGate.h"
#include "features/auth/UpdateDialog.h"
#include "support/AppFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace orvella;

namespace {

class RecordingReporter final : public cloud::CrashReporter {
public:
    struct Record {
        QString text;
        QString context;
        bool fatal;
    };
    void recordError(const QString &text, const QString &context, const QStringList &, bool fatal) override
    {
        records.append({text, context, fatal});
    }
    QList<Record> records;
};

// Throws from its event handler, but only for QEvent::User, so the test chooses the moment and
// other events go the usual way.
class ThrowingWidget : public QWidget {
protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("a view could not be built");
        return QWidget::event(event);
    }
};

class AppRootTest : public test::AppFixture {};

TEST_F(AppRootTest, LanguageSetsDirectionAndQtsOwnTexts)
{
    app::AppRoot root(context(), /*startWithSplash=*/false);
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    // A function rather than a string, so that each check looks the text up again with the
    // translators installed at that moment.
    const auto cancelText = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));

    context().localeProvider->setLocale(QStringLiteral("ar"));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_NE(cancelText(), QStringLiteral("Cancel"));
    // An Arabic first letter shows that a real translation was found, not merely a text other than
    // "Cancel".
    EXPECT_EQ(cancelText().front().script(), QChar::Script_Arabic);
    EXPECT_EQ(QLocale().name(), QLocale(QStringLiteral("ar")).name());

    // Kurdish: right-to-left too, but Qt's control texts and formatting stay English.
    context().localeProvider->setLocale(QStringLiteral("ku"));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
    EXPECT_EQ(QLocale().name(), QStringLiteral("en_US"));

    context().localeProvider->setLocale(QStringLiteral("en"));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
}

TEST_F(AppRootTest, RequiredUpdateKeepsTheSplashBehindAnUndismissableDialog)
{
    // Written and closed before the root exists, so the whole content is on disk when the
    // configuration is read.
    QFile config(m_dir.filePath(QStringLiteral("remote_config.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"minimum_build_number": "1000"})");
    config.close();
    app::AppRoot root(context());
    root.show();
    features::auth::UpdateDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (dialog = root.findChild<features::auth::UpdateDialog *>()) != nullptr; }, 5000));
    // Leaves the splash another 2.5 seconds in which it could hand over; it must still be the
    // current page afterwards.
    QTest::qWait(2500);
    EXPECT_NE(qobject_cast<app::SplashPage *>(root.currentPage()), nullptr);
    // Escape is the key that normally rejects a QDialog.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(AppRootTest, SplashHandsOverToTheGate)
{
    app::AppRoot root(context());
    root.show();
    EXPECT_NE(qobject_cast<app::SplashPage *>(root.currentPage()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<features::auth::AuthGate *>(root.currentPage()) != nullptr; }, 4000));
    EXPECT_EQ(root.windowTitle(), QStringLiteral("Orvella"));
    EXPECT_EQ(root.findChild<features::auth::UpdateDialog *>(), nullptr);
}

TEST(CrashHooks, UncaughtErrorsAreReportedAsFatalAndTheApplicationGoesOn)
{
    RecordingReporter reporter;
    app::CrashHooks::install(&reporter);

    ThrowingWidget widget;
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    // Delivers the event at once, within this call, so the record can be checked on the next line
    // without waiting.
    QCoreApplication::sendPostedEvents(&widget, QEvent::User);
    ASSERT_EQ(reporter.records.size(), 1);
    EXPECT_EQ(reporter.records[0].text, QStringLiteral("a view could not be built"));
    EXPECT_TRUE(reporter.records[0].fatal);
    // ThrowingWidget has no Q_OBJECT, so its meta-object carries the name of its base class,
    // QWidget.
    EXPECT_TRUE(reporter.records[0].context.contains(QStringLiteral("QWidget")));

    // The exception comes after a suspension, when startDetached() has already returned and no
    // caller is left to catch it. The lambda captures nothing, because the closure is gone by the
    // time the coroutine resumes.
    core::async::startDetached(
        []() -> QCoro::Task<> {
            QTimer timer;
            timer.start(1);
            co_await timer;
            throw cloud::CloudError::unavailable(QStringLiteral("lost connection"));
        }(),
        QStringLiteral("a page"));
    // The count includes the record of the widget above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reporter.records.size() == 2; }, 1000));
    EXPECT_EQ(reporter.records[1].text, QStringLiteral("lost connection"));
    EXPECT_EQ(reporter.records[1].context, QStringLiteral("a page"));
    EXPECT_TRUE(reporter.records[1].fatal);
    // The reporter is a local object, so it is withdrawn before it goes out of scope.
    app::CrashHooks::install(nullptr);
}

} // namespace
