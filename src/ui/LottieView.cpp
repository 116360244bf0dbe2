/*
 * Loads an animation once and plays it by timer: each tick turns the elapsed time into a frame
 * number and asks for a repaint if it changed, and painting renders that frame unless the kept
 * image already holds it. Showing the view restarts the clock and hiding it stops the timer, so
 * playback begins again from the start. Without a usable animation the timer never starts and
 * nothing is painted.
 */
#include "LottieView.h"

#include <QFile>
#include <QPainter>
#include <cmath>
#include <rlottie.h>

namespace orvella::ui {

namespace {

constexpr int frameInterval = 33; // about 30 frames a second is smooth enough for a decoration

} // namespace

LottieView::LottieView(const QString &path, QWidget *parent) : QWidget(parent)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray json = file.readAll();
        // No caching in rlottie's process-wide model cache: one view, one model.
        m_animation = rlottie::Animation::loadFromData(json.toStdString(), path.toStdString(), {}, false);
    }
    // An animation without frames is treated as none, because advance() divides by the frame count
    // and renderFrame() clamps to the last frame.
    if (m_animation && m_animation->totalFrame() == 0)
        m_animation.reset();
    m_timer.setInterval(frameInterval);
    connect(&m_timer, &QTimer::timeout, this, &LottieView::advance);
}

LottieView::~LottieView() = default;

int LottieView::frameCount() const
{
    return m_animation ? static_cast<int>(m_animation->totalFrame()) : 0;
}

double LottieView::frameRate() const
{
    return m_animation ? m_animation->frameRate() : 0.0;
}

QImage LottieView::renderFrame(int frame, int height) const
{
    if (!m_animation || height <= 0)
        return {};
    size_t naturalWidth = 0;
    size_t naturalHeight = 0;
    m_animation->size(naturalWidth, naturalHeight);
    if (naturalWidth == 0 || naturalHeight == 0)
        return {};
    // A 200 by 100 animation at height 50 becomes 100 wide. The minimum of 1 keeps a very narrow
    // one from rounding to an empty image.
    const int width = std::max(
        1, static_cast<int>(std::lround(double(height) * double(naturalWidth) / double(naturalHeight))));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), size_t(width), size_t(height),
                             size_t(image.bytesPerLine()));
    m_animation->renderSync(size_t(std::clamp(frame, 0, frameCount() - 1)), surface);
    return image;
}

QSize LottieView::sizeHint() const
{
    if (!m_animation)
        return QWidget::sizeHint();
    size_t naturalWidth = 0;
    size_t naturalHeight = 0;
    m_animation->size(naturalWidth, naturalHeight);
    return {int(naturalWidth), int(naturalHeight)};
}

void LottieView::paintEvent(QPaintEvent *)
{
    if (!m_animation)
        return;
    // Rendered in device pixels: a view 100 high at a ratio of 1.5 gets 150 rows, and the ratio
    // set on the image brings it back to 100 when drawn.
    const int scaledHeight = static_cast<int>(height() * devicePixelRatioF());
    if (m_imageFrame != m_frame || m_image.height() != scaledHeight) {
        m_image = renderFrame(m_frame, scaledHeight);
        m_image.setDevicePixelRatio(devicePixelRatioF());
        m_imageFrame = m_frame;
    }
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QSizeF shown = m_image.deviceIndependentSize();
    painter.drawImage(QPointF((width() - shown.width()) / 2.0, 0.0), m_image);
}

void LottieView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A further show event while playing must not reset the clock, or the animation would jump
    // back.
    if (m_animation && !m_timer.isActive()) {
        m_clock.start();
        m_timer.start();
    }
}

void LottieView::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void LottieView::advance()
{
    // Frames follow the elapsed time, so a busy event loop skips frames instead of slowing down.
    const double elapsedFrames = double(m_clock.elapsed()) * frameRate() / 1000.0;
    // The remainder makes the loop: 2500 ms at 30 frames a second is 75 frames, which in a
    // 60-frame animation is frame 15.
    const int frame = static_cast<int>(std::fmod(elapsedFrames, double(frameCount())));
    if (frame != m_frame) {
        m_frame = frame;
        update();
    }
}

} // namespace orvella::ui
