#pragma once

#include "features/auth/VersionCheckService.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class QVariantAnimation;

namespace orvella::cloud {
class Clock;
}

namespace orvella::app {

// The first page: the logo and a bar that fills over two seconds while the version check runs.
// It hands over once at least 2.2 seconds have passed since the check began; a failed check is not
// shown and hands over the same way; a required update keeps the user here.
class SplashPage : public QWidget {
    Q_OBJECT
public:
    using VersionCheck = std::function<QCoro::Task<features::auth::VersionStatus>()>;

    static constexpr std::chrono::milliseconds minimumShowTime{2200};
    static constexpr std::chrono::milliseconds barFillTime{2000};

    SplashPage(std::shared_ptr<cloud::Clock> clock, VersionCheck versionCheck, QWidget *parent = nullptr);

    double barProgress() const; // 0..1

Q_SIGNALS:
    // Replace this page by the AuthGate; `status` says whether an optional update is to be offered.
    void handOver(features::auth::VersionStatus status);
    // Show the update dialog that cannot be dismissed, and stay.
    void updateRequired();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> run();

    std::shared_ptr<cloud::Clock> m_clock;
    VersionCheck m_versionCheck;
    QWidget *m_bar = nullptr;
    QVariantAnimation *m_fill = nullptr;
    bool m_started = false;
};

} // namespace orvella::app
