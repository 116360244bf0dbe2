/*
 * Draws a row of segment buttons as one rounded control. Child widgets are painted after their
 * parent, so paintEvent() here lays down the surface, the selected fill, the dividers and the
 * outline, and the buttons add their texts on top. Clicks leave as segmentChosen(), and the
 * highlight waits for setSelectedIndex(). Both setters keep m_selected and the buttons' own flags
 * in step.
 */
#include "SegmentedToggle.h"

#include "SegmentButton.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace orvella::ui {

namespace {

// A 36-pixel segment and the margins make 38, and the frame inside is 37 high, so 18 rounds the
// ends almost to semicircles.
constexpr qreal radius = 18;

} // namespace

SegmentedToggle::SegmentedToggle(QWidget *parent) : QWidget(parent)
{
    auto *const layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedToggle::setSegments(const QStringList &texts)
{
    if (texts.size() != m_buttons.size()) {
        qDeleteAll(m_buttons);
        m_buttons.clear();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            auto *const button = new SegmentButton(this);
            const int index = static_cast<int>(i);
            button->setObjectName(QStringLiteral("segment%1").arg(index));
            // The index is captured by value; buttons are replaced all together, so it stays right
            // for a button's whole life.
            connect(button, &QAbstractButton::clicked, this, [this, index] { Q_EMIT segmentChosen(index); });
            layout()->addWidget(button);
            m_buttons.append(button);
        }
        // Going from three segments to two with index 2 selected clears the selection rather than
        // moving it to a neighbour.
        if (m_selected >= count())
            m_selected = -1;
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        m_buttons[i]->setText(texts[i]);
        m_buttons[i]->setSelected(i == m_selected);
        m_buttons[i]->updateGeometry();
    }
    update();
}

QStringList SegmentedToggle::segments() const
{
    QStringList texts;
    for (const SegmentButton *button : m_buttons)
        texts.append(button->text());
    return texts;
}

void SegmentedToggle::setSelectedIndex(int index)
{
    // -1 is accepted and clears the selection; other values out of range leave it as it is.
    if (index < -1 || index >= count())
        return;
    m_selected = index;
    for (qsizetype i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setSelected(i == index);
    update();
}

void SegmentedToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1-pixel outline falls on whole pixels and stays sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, radius, radius);
    painter.fillPath(outline, isEnabled() ? Theme::surface : QColor(0xF5, 0xF5, 0xF5));
    if (m_selected >= 0 && m_selected < count()) {
        painter.save();
        // Keeps the square fill of a first or last segment inside the round corners; restore()
        // lifts the clip again for the lines.
        painter.setClipPath(outline);
        painter.fillRect(m_buttons[m_selected]->geometry(),
                         isEnabled() ? Theme::primaryContainer : Theme::outline);
        painter.restore();
    }
    painter.setPen(QPen(Theme::outlineStrong, 1));
    for (qsizetype i = 1; i < m_buttons.size(); ++i) {
        // Between two segments, whichever side the earlier one is on.
        const QRect g = m_buttons[i]->geometry();
        // QRect::right() is left + width - 1, so a segment at 1 with width 60 reports 60 and its
        // true edge is 61.
        const qreal x = isRightToLeft() ? g.right() + 1 : g.left();
        painter.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
    }
    // Drawn last, so that neither the fill nor the dividers cover it.
    painter.drawPath(outline);
}

} // namespace orvella::ui
