/*
 * Shows a logo above a progress bar and decides when the start page gives way. The first show
 * event starts the bar's animation and queues the coroutine that awaits the version check. The two
 * run independently, so a full bar does not mean that the check is done. The coroutine ends by
 * emitting one of the two signals, or neither if the page is destroyed while it waits.
 */
#include "SplashPage.h"

#include "cloud/Clock.h"
#include "core/async/Detached.h"
#include "ui/Theme.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvella::app {

namespace {

// 6 px high, grey track, primary-colour fill.
class SplashBar : public QWidget {
public:
    explicit SplashBar(QWidget *parent) : QWidget(parent) { setFixedHeight(6); }
    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }
    double progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE0, 0xE0, 0xE0));
        painter.drawRoundedRect(rect(), 3, 3);
        QRect filled = rect();
        // At progress 0.5 a 400 px wide bar gets a 200 px fill. In a right-to-left layout that
        // rectangle is then moved to the right edge, so it grows leftwards.
        filled.setWidth(qRound(width() * m_progress));
        if (layoutDirection() == Qt::RightToLeft)
            filled.moveRight(rect().right());
        painter.setBrush(ui::Theme::primary);
        painter.drawRoundedRect(filled, 3, 3);
    }

private:
    double m_progress = 0;
};

} // namespace

SplashPage::SplashPage(std::shared_ptr<cloud::Clock> clock, VersionCheck versionCheck, QWidget *parent)
    : QWidget(parent), m_clock(std::move(clock)), m_versionCheck(std::move(versionCheck))
{
    setObjectName(QStringLiteral("splashPage"));
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("splashLogo"));
    // Drawn at two thirds of its pixel size: sharp on dense screens, and narrow windows fit it.
    QPixmap picture(QStringLiteral(":/images/splash_logo.png"));
    picture.setDevicePixelRatio(1.5);
    logo->setPixmap(picture);
    logo->setAlignment(Qt::AlignCenter);

    auto *bar = new SplashBar(this);
    bar->setObjectName(QStringLiteral("splashBar"));
    m_bar = bar;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(60, 0, 60, 0);
    layout->addStretch();
    layout->addWidget(logo);
    layout->addSpacing(40);
    layout->addWidget(bar);
    layout->addStretch();

    m_fill = new QVariantAnimation(this);
    m_fill->setStartValue(0.0);
    m_fill->setEndValue(1.0);
    m_fill->setDuration(int(barFillTime.count()));
    connect(m_fill, &QVariantAnimation::valueChanged, this,
            [bar](const QVariant &value) { bar->setProgress(value.toDouble()); });
}

double SplashPage::barProgress() const
{
    // The cast holds because the constructor stores nothing but a SplashBar in m_bar; the header
    // cannot name that type, which is local to this source.
    return static_cast<const SplashBar *>(m_bar)->progress();
}

void SplashPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page that is hidden and shown again gets another show event, which must not start a second
    // version check.
    if (m_started)
        return;
    m_started = true;
    m_fill->start();
    // After the first frame has been drawn.
    QTimer::singleShot(0, this, [this] { core::async::startDetached(run(), QStringLiteral("SplashPage")); });
}

QCoro::Task<> SplashPage::run()
{
    // Becomes null when the page is destroyed. It lives in the coroutine's frame, so it can be
    // tested after each wait, before a member or signal is used.
    QPointer<SplashPage> self(this);
    const std::shared_ptr<cloud::Clock> clock = m_clock; // the page may go while we wait
    const qint64 start = clock->now().toMSecsSinceEpoch();
    std::optional<features::auth::VersionStatus> status;
    try {
        auto check = m_versionCheck();
        status = co_await std::move(check);
    } catch (...) {
        // Not shown: the user goes on to sign in.
        status.reset();
    }
    if (!self)
        co_return;
    // An empty status compares unequal, so a failed check goes on below. A required update skips
    // the minimum show time.
    if (status == features::auth::VersionStatus::forceUpdate) {
        Q_EMIT updateRequired();
        co_return;
    }
    const qint64 elapsed = clock->now().toMSecsSinceEpoch() - start;
    // A check that took 700 ms leaves 1500 ms to wait; one that took 3000 ms gives -800 and the
    // page hands over at once.
    const qint64 remaining = minimumShowTime.count() - elapsed;
    if (remaining > 0) {
        QTimer timer;
        // Qt's default coarse timer may fire some percent early, which would cut the minimum
        // short.
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.start(int(remaining));
        co_await timer;
        if (!self)
            co_return;
    }
    Q_EMIT handOver(status.value_or(features::auth::VersionStatus::upToDate));
}

} // namespace orvella::app
