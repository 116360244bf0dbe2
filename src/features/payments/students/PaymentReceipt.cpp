/*
 * Draws a receipt as a title over a two-column table, with the label cell on the side where
 * reading starts and the value cell beside it. paint does all the drawing on whatever paged device
 * it is given, and build hands that same paint to the PDF writer, so a receipt looks alike through
 * either way. Neither method changes the receipt.
 */
#include "PaymentReceipt.h"

#include "features/admin/reports/ArabicShaping.h"
#include "features/admin/reports/PdfDocument.h"
#include "features/admin/reports/PdfTextPainter.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace orvella::features::payments::students {

namespace {

namespace pdf = admin::reports::pdf;
using admin::reports::PdfTextPainter;

constexpr double margin = 56.69; // 2 cm
constexpr double padding = 6;
// Part of the row given to the label; the value takes the rest, so a row of 400 points splits into
// 136 and 264.
constexpr double labelShare = 0.34;
constexpr int titleSize = 18;
constexpr int lineSize = 12;
const QColor labelBackground(0xEC, 0xEF, 0xF1);

} // namespace

void PaymentReceipt::paint(QPagedPaintDevice &device, const QString &fontFamily) const
{
    QPainter painter(&device);
    // Everything below is in points.
    const double scale = device.logicalDpiX() / 72.0;
    // At 144 dots per inch the scale is 2, so a 12-point measure covers 24 dots; font and box
    // sizes can then stay the same for every device.
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rightToLeft = direction == Qt::RightToLeft;
    const Qt::Alignment start = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const double width = pdf::pageWidth - 2 * margin;

    const QFont titleFont = pdf::font(fontFamily, titleSize, true);
    double y = margin;
    // Measured with the font and width it is drawn with, so a title that wraps pushes the table
    // down instead of running into it.
    const double titleHeight = PdfTextPainter::height(title, titleFont, width);
    PdfTextPainter::draw(painter, QRectF(margin, y, width, titleHeight), title, titleFont, start, direction,
                         true);
    y += titleHeight + 18;

    const QFont bold = pdf::font(fontFamily, lineSize, true);
    const QFont regular = pdf::font(fontFamily, lineSize, false);
    const double labelWidth = width * labelShare;
    const double valueWidth = width - labelWidth;
    // The label column sits on the reading side: left in English, right in Arabic and Kurdish.
    const double labelX = rightToLeft ? margin + valueWidth : margin;
    const double valueX = rightToLeft ? margin : margin + labelWidth;
    for (const auto &[label, value] : lines) {
        // The taller cell sets the height of the row. Texts are measured in the width left inside
        // the padding, which is then added above and below: texts of 14 and 28 points give a row
        // of 40.
        const double height = std::max(PdfTextPainter::height(label, bold, labelWidth - 2 * padding),
                                       PdfTextPainter::height(value, regular, valueWidth - 2 * padding)) +
                              2 * padding;
        const QRectF labelBox(labelX, y, labelWidth, height);
        const QRectF valueBox(valueX, y, valueWidth, height);
        painter.fillRect(labelBox, labelBackground);
        // Restoring the painter afterwards keeps the border's pen from carrying over into the rest
        // of the page.
        painter.save();
        painter.setPen(QPen(Qt::black, 0.75));
        painter.drawRect(labelBox);
        painter.drawRect(valueBox);
        painter.restore();
        PdfTextPainter::draw(painter, labelBox.adjusted(padding, padding, -padding, -padding), label, bold,
                             start, direction, true);
        // A value reads in its own script's direction (a Latin name, an amount with its currency
        // stays "1,500 USD"), on the page's reading side.
        const Qt::LayoutDirection valueDirection =
            admin::reports::containsArabicLetters(value) ? Qt::RightToLeft : Qt::LeftToRight;
        PdfTextPainter::draw(painter, valueBox.adjusted(padding, padding, -padding, -padding), value, regular,
                             start, valueDirection, true);
        y += height;
    }
}

QByteArray PaymentReceipt::build(const QString &fontFamily) const
{
    return pdf::build(title, [&](QPagedPaintDevice &device) { paint(device, fontFamily); });
}

} // namespace orvella::features::payments::students
