/*
 * Draws one school photo and fetches its picture in the background. The constructor builds the
 * ring and the delete button, then starts load(), which waits for the picture, moves the state
 * from Loading to Shown or Failed and asks for a repaint; paintEvent() chooses what to draw from
 * that state. The ring and the button are placed by hand in place(), so a change of size or layout
 * direction has to lead back there. Deleting is left to whoever listens to deleteRequested().
 */
#include "PhotoTile.h"

#include "SettingsTexts.h"
#include "TileImageSource.h"
#include "core/async/Attempt.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/log/Log.h"
#include "ui/Icons.h"
#include "ui/ProgressRing.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace orvella::features::admin::settings {

namespace {

constexpr qreal cornerRadius = 8;
constexpr int buttonSide = 24;

} // namespace

PhotoTile::PhotoTile(PhotoEntry entry, ui::TextBinder &texts, QWidget *parent)
    : QWidget(parent), m_entry(std::move(entry)), m_ring(new ui::ProgressRing(this)),
      m_delete(new QToolButton(this))
{
    setObjectName(QStringLiteral("photoTile"));
    setFixedSize(side, side);
    m_ring->setFixedSize(24, 24);
    m_delete->setObjectName(QStringLiteral("deletePhotoButton"));
    m_delete->setFixedSize(buttonSide, buttonSide);
    m_delete->setIcon(ui::Icons::icon(ui::IconName::Close, Qt::white));
    m_delete->setIconSize(QSize(14, 14));
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0, 0, 0, 160); border: none; "
                                           "border-radius: %1px; }")
                                .arg(buttonSide / 2));
    texts.bindToolTip(m_delete, texts::deletePhoto);
    // Hidden explicitly, or the button would appear together with the tile; setDeletable() brings
    // it out.
    m_delete->hide();
    connect(m_delete, &QToolButton::clicked, this, &PhotoTile::deleteRequested);
    place();
    // Comes last because a QCoro task starts running at once, and load() uses the ring created
    // above.
    core::async::startDetached(load(), QStringLiteral("PhotoTile"));
}

void PhotoTile::setDeletable(bool deletable)
{
    m_delete->setVisible(deletable);
}

QCoro::Task<> PhotoTile::load()
{
    const core::async::Guard guard(this);
    // Results stay in locals until the guard has been checked, since the tile may be destroyed
    // during the wait.
    QImage picture;
    QString failure;
    auto loading = core::async::attempt(TileImageSource::load(m_entry.tileAddress()));
    const auto done = co_await std::move(loading);
    if (done) {
        picture = *done;
    } else {
        failure = done.errorText();
    }
    if (!guard)
        co_return;
    if (!failure.isEmpty())
        core::log::line(
            QStringLiteral("PhotoTile: could not show %1: %2").arg(m_entry.tileAddress(), failure));
    m_picture = std::move(picture);
    // A null picture counts as failed even without an error, so paintEvent() does not divide by a
    // zero size.
    m_state = m_picture.isNull() ? State::Failed : State::Shown;
    m_ring->hide();
    update();
}

void PhotoTile::place()
{
    // In a 100-pixel tile the ring lands at (100 - 24) / 2 = 38, and the button at x = 72, or at 4
    // when reading right to left.
    m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
    // The corner at the end of the reading direction.
    const int x = layoutDirection() == Qt::RightToLeft ? 4 : width() - buttonSide - 4;
    m_delete->move(x, 4);
}

void PhotoTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PhotoTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
}

void PhotoTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Inset by half the pen's width, so that the one-pixel outline falls inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(rounded, ui::Theme::pageBackground);
    if (m_state == State::Shown) {
        // Cropped to fill: the picture's middle, scaled so its shorter side fits the tile.
        const QSizeF source = m_picture.size();
        // The larger scale leaves no gap: for a 400 × 200 picture in the 99 × 99 frame it is 99 /
        // 200 = 0.495, so the crop is 200 × 200 and starts at x = 100.
        const qreal scale = std::max(frame.width() / source.width(), frame.height() / source.height());
        const QSizeF shown(frame.width() / scale, frame.height() / scale);
        const QRectF crop((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2,
                          shown.width(), shown.height());
        painter.save();
        painter.setClipPath(rounded);
        painter.drawImage(frame, m_picture, crop);
        painter.restore();
    } else if (m_state == State::Failed) {
        const QIcon broken = ui::Icons::icon(ui::IconName::Error, ui::Theme::disabled);
        broken.paint(&painter, QRect(rect().center() - QPoint(16, 16), QSize(32, 32)));
    }
    painter.setPen(QPen(ui::Theme::outlineStrong, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded);
}

} // namespace orvella::features::admin::settings
