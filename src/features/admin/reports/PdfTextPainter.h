#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvella::features::admin::reports {

// Draws the texts of the printed list in one cell each, wrapped to the cell's width. Arabic-script
// text is laid out by the platform's shaper and filled as outlines; under it goes an invisible
// copy made of each letter's plain glyph, so that a PDF reader extracts the letters as they were
// written (a shaped glyph that the font's character map does not list would otherwise be lost).
class PdfTextPainter {
public:
    // Height of `text` laid out in `width`.
    static double height(const QString &text, const QFont &font, double width);
    // `outlineArabic` false: every text is drawn as plain text.
    static void draw(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
                     Qt::Alignment alignment, Qt::LayoutDirection direction, bool outlineArabic);
};

} // namespace orvella::features::admin::reports
