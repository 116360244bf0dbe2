/*
 * Paints one rail entry by hand: pill, focus ring, icon, then label, with later parts on top. The
 * checked, hover and focus states choose the shapes and colours. sizeHint() and the paint
 * rectangles are built from the same constants, so a change to one of these moves both the space
 * asked for and the drawing.
 */
#include "RailDestinationButton.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvella::ui {

namespace {

// The height is 4 + 32 + 4 + the label lines + 8: with a line spacing of 16, one line gives 64 and
// two give 80.
constexpr int railWidth = 80;
constexpr int pillWidth = 56;
constexpr int pillHeight = 32;
constexpr int glyphSize = 24;
constexpr int topPadding = 4;
constexpr int labelGap = 4;
constexpr int bottomPadding = 8;
constexpr int maxLabelLines = 2;

} // namespace

RailDestinationButton::RailDestinationButton(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    // Checking one button leaves its siblings alone, and a click on a checked one unchecks it, so
    // the owner of the buttons has to keep exactly one checked.
    setAutoExclusive(false);
    // Tab can focus the button but a mouse click does not, so clicking brings up no focus ring.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Repaints the button when the pointer enters or leaves, which the underMouse() test in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RailDestinationButton::setIcons(const QIcon &outlined, const QIcon &filled)
{
    setIcon(outlined);
    m_filled = filled;
    update();
}

QFont RailDestinationButton::labelFont() const
{
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(isChecked());
    return font;
}

QSize RailDestinationButton::sizeHint() const
{
    // Room for two lines of bold text, so selecting a destination never changes the rail's height.
    QFont bold = labelFont();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The width matches what labelRect() leaves at full rail width, 80 - 8 = 72; the height of
    // 1000 is just room to wrap.
    const QRect text = metrics.boundingRect(QRect(0, 0, railWidth - 8, 1000),
                                            Qt::AlignHCenter | Qt::TextWordWrap, this->text());
    // Held between 1 and 2 lines: with a spacing of 16, a text 48 high counts as 2, and an empty
    // label still gets 1. The inner max() avoids a division by zero.
    const int lines = std::clamp(text.height() / std::max(1, metrics.lineSpacing()), 1, maxLabelLines);
    return {railWidth, topPadding + pillHeight + labelGap + lines * metrics.lineSpacing() + bottomPadding};
}

QRect RailDestinationButton::pillRect() const
{
    return {(width() - pillWidth) / 2, topPadding, pillWidth, pillHeight};
}

QRect RailDestinationButton::labelRect() const
{
    const int top = topPadding + pillHeight + labelGap;
    // Half the bottom padding is slack for the text: a button 64 high gives the label 64 - 40 - 4
    // = 20 pixels.
    return {4, top, width() - 8, height() - top - bottomPadding / 2};
}

void RailDestinationButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect pill = pillRect();
    if (isChecked()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(pill), pillHeight / 2.0, pillHeight / 2.0);
        painter.fillPath(shape, Theme::primary);
    } else if (underMouse()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(pill), pillHeight / 2.0, pillHeight / 2.0);
        painter.fillPath(shape,
                         QColor(Theme::primary.red(), Theme::primary.green(), Theme::primary.blue(), 50));
    }
    if (hasFocus()) {
        // A ring, not a fill: a window gives the first destination focus when it opens, and that
        // must not read as a second selection.
        painter.setPen(QPen(Theme::success, 1.5));
        // Inset by half the pen's 1.5, so the stroke stays inside the pill.
        painter.drawRoundedRect(QRectF(pill).adjusted(0.75, 0.75, -0.75, -0.75), pillHeight / 2.0 - 1,
                                pillHeight / 2.0 - 1);
    }
    // Without a filled icon the outlined one is shown in the checked state too.
    const QIcon &shown = isChecked() && !m_filled.isNull() ? m_filled : icon();
    // QRect::center() rounds down: a 56 by 32 pill at (12, 4) reports (39, 19). The + 1 makes up
    // for it and puts the icon at (28, 8), with equal margins of 16 at the sides and 4 above and
    // below.
    const QRect iconRect(pill.center().x() - glyphSize / 2 + 1, pill.center().y() - glyphSize / 2 + 1,
                         glyphSize, glyphSize);
    shown.paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);

    painter.setFont(labelFont());
    painter.setPen(isChecked() ? Theme::onSurface : Theme::onSurfaceVariant);
    const QRect label = labelRect();
    const QFontMetrics metrics(painter.font());
    // Long labels wrap to two lines; anything beyond is elided rather than cut mid-glyph.
    QString shownText = text();
    if (metrics.boundingRect(label, Qt::AlignHCenter | Qt::TextWordWrap, shownText).height() >
        maxLabelLines * metrics.lineSpacing())
        shownText = metrics.elidedText(shownText, Qt::ElideRight, label.width() * maxLabelLines);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shownText);
}

} // namespace orvella::ui
