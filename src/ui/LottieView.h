#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace rlottie {
class Animation;
}

namespace orvella::ui {

// Plays a Lottie animation (JSON, read from a file or resource path) in a loop, scaled to the
// widget's height and centred. Plays only while shown.
class LottieView : public QWidget {
    Q_OBJECT
public:
    explicit LottieView(const QString &path, QWidget *parent = nullptr);
    ~LottieView() override;

    // False when the file could not be read or is not a Lottie animation; the view then stays empty.
    bool isValid() const { return m_animation != nullptr; }
    int frameCount() const;
    double frameRate() const;
    int currentFrame() const { return m_frame; }
    bool isPlaying() const { return m_timer.isActive(); }
    // One frame at `height` pixels, as wide as the animation's proportions ask.
    QImage renderFrame(int frame, int height) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void advance();

    std::unique_ptr<rlottie::Animation> m_animation;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_frame = 0;
    QImage m_image; // m_frame at the current height
    int m_imageFrame = -1;
};

} // namespace orvella::ui
