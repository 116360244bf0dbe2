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

// Runs of one reading direction in a right-to-left line, in logical order: a Latin word or a number
// inside Arabic-script text reads left to right. Numbers count as right-to-left for the neutrals
// around them, as the Unicode bidirectional algorithm has it, so "١ نوفمبر ٢٠٢٦" keeps its order.
QList<std::pair<QString, bool>> directionRuns(const QString &letters)
{
    enum Kind { Latin, Number, RightToLeft, Neutral };
    QList<Kind> kinds;
    for (const QChar c : letters) {
        switch (c.direction()) {
        case QChar::DirL:
            kinds.append(Latin);
            break;
        case QChar::DirEN:
        case QChar::DirAN:
            kinds.append(Number);
            break;
        case QChar::DirR:
        case QChar::DirAL:
            kinds.append(RightToLeft);
            break;
        case QChar::DirNSM:
            kinds.append(kinds.isEmpty() ? RightToLeft : kinds.constLast());
            break;
        default:
            kinds.append(Neutral);
        }
    }
    // Neutrals between two Latin letters read left to right; every other neutral right to left.
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        if (kinds.at(i) != Neutral)
            continue;
        qsizetype end = i;
        while (end < kinds.size() && kinds.at(end) == Neutral)
            ++end;
        const bool latin = i > 0 && end < kinds.size() && kinds.at(i - 1) == Latin && kinds.at(end) == Latin;
        for (qsizetype j = i; j < end; ++j)
            kinds[j] = latin ? Latin : RightToLeft;
        i = end - 1;
    }
    QList<std::pair<QString, bool>> runs;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const bool leftToRight = kinds.at(i) != RightToLeft;
        if (runs.isEmpty() || runs.constLast().second != leftToRight)
            runs.append({QString(), leftToRight});
        runs.last().first.append(letters.at(i));
    }
    return runs;
}

// Each letter's unshaped glyph, placed as the line reads from its right end, in a colour nobody
// sees: a reader that extracts the text then finds the letters in the order they were written.
void drawInvisibleLetters(QPainter &painter, const QRawFont &raw, const QTextLine &line, const QString &text)
{
    const QString letters = text.mid(line.textStart(), line.textLength()).trimmed();
    if (letters.isEmpty())
        return;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    double x = line.naturalTextRect().right();
    const double baseline = line.y() + line.ascent();
    for (const auto &[run, leftToRight] : directionRuns(letters)) {
        const QList<quint32> runGlyphs = raw.glyphIndexesForString(run);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(runGlyphs);
        if (leftToRight) {
            double width = 0;
            for (const QPointF &advance : advances)
                width += advance.x();
            x -= width;
            double at = x;
            for (const QPointF &advance : advances) {
                positions.append(QPointF(at, baseline));
                at += advance.x();
            }
        } else {
            for (const QPointF &advance : advances) {
                x -= advance.x();
                positions.append(QPointF(x, baseline));
            }
        }
        glyphs.append(runGlyphs);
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
