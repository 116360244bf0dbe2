/*
 * Paints one text segment, tinted under the pointer and, when selected, bold with a check mark.
 * Selection is a flag of its own, apart from the base class's checked state, and changes through
 * setSelected(), not through a click. paintEvent() centres what is shown and mirrors it for
 * right-to-left layouts.
 */
#include "SegmentButton.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace orvella::ui {

namespace {

constexpr int horizontalPadding = 16;
constexpr int segmentHeight = 36;
constexpr int checkWidth = 18;

} // namespace

SegmentButton::SegmentButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Expanding lets the segments share the spare width of their row.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentButton::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize SegmentButton::sizeHint() const
{
    // Measured bold and with the check mark even when unselected, so selecting does not change the
    // width: a bold text 60 wide asks for 60 + 18 + 32 = 110.
    QFont bold = font();
    bold.setBold(true);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(text());
    return {textWidth + checkWidth + 2 * horizontalPadding, segmentHeight};
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_selected && isEnabled() && (underMouse() || isDown()))
        painter.fillRect(rect(),
                         QColor(Theme::primary.red(), Theme::primary.green(), Theme::primary.blue(), 40));

    QFont font = this->font();
    font.setBold(m_selected);
    painter.setFont(font);
    // Disabled wins over selected.
    const QColor ink = !isEnabled() ? Theme::disabled : m_selected ? Theme::onPrimary : Theme::onSurface;
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    const int contentWidth = textWidth + (m_selected ? checkWidth : 0);
    // Content is centred; the check mark sits before the text in reading order.
    QRect content((width() - contentWidth) / 2, 0, contentWidth, this->height());
    content = QStyle::visualRect(layoutDirection(), rect(), content);
    QRect textRect = content;
    if (m_selected) {
        // The mark takes 12 of checkWidth's 18 pixels, which leaves a gap of 6 before the text.
        const QRect check = QStyle::visualRect(layoutDirection(), content,
                                               QRect(content.left(), content.center().y() - 6, 12, 12));
        QPainterPath mark;
        mark.moveTo(check.left() + 1, check.top() + 6.5);
        mark.lineTo(check.left() + 4.5, check.top() + 10);
        mark.lineTo(check.right(), check.top() + 2);
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(mark);
        // Mirrored within the content: from x 20 with a text 60 wide, the text starts at 38 in
        // left-to-right layouts and at 20 in right-to-left ones, where the mark is on the right.
        textRect = QStyle::visualRect(
            layoutDirection(), content,
            QRect(content.left() + checkWidth, content.top(), textWidth, content.height()));
    }
    painter.setPen(ink);
    painter.drawText(textRect, Qt::AlignCenter, text());
}

} // namespace orvella::ui
