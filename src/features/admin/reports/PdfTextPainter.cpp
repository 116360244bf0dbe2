#include "PdfTextPainter.h"

#include "ArabicShaping.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

namespace orvella::features::admin::reports {

namespace {

void layOut(QTextLayout &layout, double width, Qt::Alignment alignment, Qt::LayoutDirection direction)
{
    // Absolute: "right" is the right edge in both directions.
    QTextOption option(alignment | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

// The font's own glyph for every character, or an empty font when it lacks one of them.
QRawFont plainGlyphFont(const QString &text, const QFont &font)
{
    QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Arabic);
    if (!raw.isValid())
        return {};
    for (const QChar c : text) {
        if (!raw.supportsCharacter(c))
            return {};
    }
    return raw;
}

// Each letter's unshaped glyph, right to left from the line's right end, in a colour nobody sees.
void drawInvisibleLetters(QPainter &painter, const QRawFont &raw, const QTextLine &line, const QString &text)
{
    const QString letters = text.mid(line.textStart(), line.textLength()).trimmed();
    if (letters.isEmpty())
        return;
    const QList<quint32> glyphs = raw.glyphIndexesForString(letters);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    positions.reserve(advances.size());
    double x = line.naturalTextRect().right();
    const double baseline = line.y() + line.ascent();
    for (const QPointF &advance : advances) {
        x -= advance.x();
        positions.append(QPointF(x, baseline));
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.save();
    painter.setPen(QColor(0, 0, 0, 0));
    painter.drawGlyphRun(QPointF(0, 0), run);
    painter.restore();
}

} // namespace

QFont PdfTextPainter::font(const QString &family, int pixelSize, bool bold)
{
    QFont font;
    // The Arabic-script face has no Latin letters and its punctuation does not read back from the
    // file; a Latin face goes first, and every Arabic-script letter falls through to the bundled one.
    if (!family.isEmpty())
        font.setFamilies({QStringLiteral("Noto Sans"), family});
    // Pixel sizes: the painter works in points, whatever the device's resolution.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

double PdfTextPainter::height(const QString &text, const QFont &font, double width)
{
    QTextLayout layout(text, font);
    layOut(layout, width, Qt::AlignLeft, Qt::LeftToRight);
    return layout.boundingRect().height();
}

void PdfTextPainter::draw(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
                          Qt::Alignment alignment, Qt::LayoutDirection direction, bool outlineArabic)
{
    QTextLayout layout(text, font);
    layOut(layout, rect.width(), alignment, direction);
    const QRawFont plain =
        outlineArabic && containsArabicLetters(text) ? plainGlyphFont(text, font) : QRawFont();
    if (!plain.isValid()) {
        layout.draw(&painter, rect.topLeft());
        return;
    }
    painter.save();
    painter.translate(rect.topLeft());
    QPainterPath outlines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        drawInvisibleLetters(painter, plain, line, text);
        const QList<QGlyphRun> runs = line.glyphRuns();
        for (const QGlyphRun &run : runs) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                QPainterPath glyph = raw.pathForGlyph(glyphs.at(g));
                glyph.translate(positions.at(g));
                outlines.addPath(glyph);
            }
        }
    }
    painter.fillPath(outlines, painter.pen().color());
    painter.restore();
}

} // namespace orvella::features::admin::reports
