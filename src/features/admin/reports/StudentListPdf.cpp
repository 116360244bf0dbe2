/*
 * Lays out the student list as a title, a date line and a four-column table, on any paged device.
 * build() and a real printer share paint(), so the saved file and the printout follow the same
 * layout. paint() scales the painter to points and drives a TablePainter, which moves a vertical
 * position down the page and starts a new page when a row does not fit. Names with Arabic letters
 * are set from right to left, and are shaped by hand or by the platform as the caller chooses.
 */
#include "StudentListPdf.h"

#include "ArabicShaping.h"
#include "PdfDocument.h"
#include "PdfTextPainter.h"

#include <QFontDatabase>
#include <QPagedPaintDevice>
#include <QPainter>
#include <array>

namespace orvella::features::admin::reports {

namespace {

// These lengths are in points, since paint() scales the painter before anything is drawn.
constexpr double padding = 5;
constexpr double headerGap = 16;
constexpr double border = 0.75;
constexpr int titleSize = 16;
constexpr int lineSize = 11;
constexpr int tableSize = 10;
const QColor headerBackground(0xEC, 0xEF, 0xF1);

struct Column {
    const char *heading;
    double width; // share of the content's width
};
// The shares add up to 1 (0.09 + 0.41 + 0.25 + 0.25), so the table fills the content width
// exactly; widening one column means narrowing another.
constexpr std::array<Column, 4> columns{{
    {"No.", 0.09},
    {"Student Name", 0.41},
    {"Class", 0.25},
    {"Access Code", 0.25},
}};

struct Cell {
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// Draws from the top down, with m_y as the top edge of whatever comes next. The calls must come in
// the order header(), headingRow(), then studentRow() for each student. The device and painter are
// held by reference and must outlive this object.
class TablePainter {
public:
    TablePainter(QPagedPaintDevice &device, QPainter &painter, const QString &family, NameShaping shaping)
        : m_device(device), m_painter(painter), m_family(family), m_shaping(shaping),
          m_regular(pdf::font(family, tableSize, false)), m_bold(pdf::font(family, tableSize, true))
    {
    }

    void header(const StudentList &list)
    {
        const double width = contentWidth();
        const QFont titleFont = pdf::font(m_family, titleSize, true);
        const double titleHeight = PdfTextPainter::height(list.title, titleFont, width);
        draw(QRectF(StudentListPdf::margin, m_y, width, titleHeight), list.title, titleFont, Qt::AlignLeft,
             Qt::LeftToRight);
        m_y += titleHeight + 4;
        const QFont lineFont = pdf::font(m_family, lineSize, false);
        const double lineHeight = PdfTextPainter::height(list.generated, lineFont, width);
        draw(QRectF(StudentListPdf::margin, m_y, width, lineHeight), list.generated, lineFont, Qt::AlignLeft,
             Qt::LeftToRight);
        m_y += lineHeight + headerGap;
    }

    void headingRow()
    {
        std::array<Cell, 4> cells;
        for (std::size_t i = 0; i < columns.size(); ++i)
            cells.at(i).text = QString::fromLatin1(columns.at(i).heading);
        row(cells, m_bold, true);
    }

    void studentRow(int number, const ReportRow &student)
    {
        // Decided for each name, so Arabic and Latin names can share one list. Manual shaping
        // replaces the text itself, while platform shaping leaves it as it is and only passes a
        // flag to the text painter.
        const bool arabic = containsArabicLetters(student.name);
        Cell name{student.name, Qt::AlignLeft, Qt::LeftToRight};
        if (arabic) {
            name.alignment = Qt::AlignRight;
            name.direction = Qt::RightToLeft;
            if (m_shaping == NameShaping::Manual)
                name.text = shapeArabicName(student.name);
        }
        const std::array<Cell, 4> cells{Cell{QString::number(number)}, name, Cell{student.className},
                                        Cell{student.accessCode}};
        // Measured with the same font as row() uses below, so the test for a page break matches
        // the height actually drawn.
        const double height = rowHeight(cells, m_regular);
        // The break comes before drawing, so a row is not split across pages. The new page starts
        // at the top margin with the column headings repeated, but without the title.
        if (m_y + height > StudentListPdf::pageHeight - StudentListPdf::margin) {
            m_device.newPage();
            ++m_pages;
            m_y = StudentListPdf::margin;
            headingRow();
        }
        row(cells, m_regular, false);
    }

    int pages() const { return m_pages; }

private:
    static double contentWidth() { return StudentListPdf::pageWidth - 2 * StudentListPdf::margin; }

    static double columnWidth(std::size_t i) { return columns.at(i).width * contentWidth(); }

    // The tallest cell sets the height for the whole row. Text is measured at the column's width
    // less the padding on both sides, the same width it is drawn in; the padding above and below
    // is added at the end.
    static double rowHeight(const std::array<Cell, 4> &cells, const QFont &font)
    {
        double height = 0;
        for (std::size_t i = 0; i < cells.size(); ++i)
            height = std::max(height,
                              PdfTextPainter::height(cells.at(i).text, font, columnWidth(i) - 2 * padding));
        return height + 2 * padding;
    }

    void row(const std::array<Cell, 4> &cells, const QFont &font, bool heading)
    {
        const double height = rowHeight(cells, font);
        double x = StudentListPdf::margin;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const QRectF box(x, m_y, columnWidth(i), height);
            if (heading)
                m_painter.fillRect(box, headerBackground);
            // Saved and restored so that the thin border pen does not carry over to the text.
            m_painter.save();
            m_painter.setPen(QPen(Qt::black, border));
            m_painter.drawRect(box);
            m_painter.restore();
            const Cell &cell = cells.at(i);
            draw(box.adjusted(padding, padding, -padding, -padding), cell.text, font, cell.alignment,
                 cell.direction);
            x += columnWidth(i);
        }
        // Moved only after all four cells are drawn, as they share the same top edge.
        m_y += height;
    }

    void draw(const QRectF &rect, const QString &text, const QFont &font, Qt::Alignment alignment,
              Qt::LayoutDirection direction)
    {
        PdfTextPainter::draw(m_painter, rect, text, font, alignment, direction,
                             m_shaping == NameShaping::Platform);
    }

    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    QString m_family;
    NameShaping m_shaping;
    QFont m_regular;
    QFont m_bold;
    double m_y = StudentListPdf::margin;
    // Starts at 1 because a painter begins on the device's first page; only newPage() adds to it.
    int m_pages = 1;
};

} // namespace

// Serves both as the heading on the page and as the title that build() gives the PDF document.
QString StudentListPdf::title(bool unlinkedOnly, const QString &className)
{
    return (unlinkedOnly ? QStringLiteral("Unlinked Student List")
                         : QStringLiteral("Student List & Access Codes")) +
           QStringLiteral(" - Class: ") + className;
}

QString StudentListPdf::generatedLine(const QDateTime &now)
{
    return QStringLiteral("Generated: ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Only the regular face is required: its failure gives an empty family and a reason, while the
// result for the bold face is ignored.
StudentListPdf::FontLoad StudentListPdf::loadFont()
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoNaskhArabic-Regular.ttf"));
    if (id < 0)
        return {std::nullopt, QStringLiteral("the font asset could not be read")};
    // The bold face, when present, serves the bold texts; without it Qt emboldens the regular one.
    (void)QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoNaskhArabic-Bold.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return {std::nullopt, QStringLiteral("the font asset holds no font family")};
    return {families.constFirst(), {}};
}

int StudentListPdf::paint(QPagedPaintDevice &device, const StudentList &list, const QString &fontFamily,
                          NameShaping shaping)
{
    QPainter painter(&device);
    // Everything below is in points.
    const double scale = device.logicalDpiX() / 72.0;
    // One unit becomes 1/72 inch at any resolution: at 1200 dpi the factor is 1200 / 72, about
    // 16.7 device units to a point.
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    TablePainter table(device, painter, fontFamily, shaping);
    table.header(list);
    table.headingRow();
    // The printed numbers start at 1 and follow the order of the rows. An empty list still gives a
    // page with the title and headings.
    for (int i = 0; i < list.rows.size(); ++i)
        table.studentRow(i + 1, list.rows.at(i));
    return table.pages();
}

QByteArray StudentListPdf::build(const StudentList &list, const QString &fontFamily, NameShaping shaping)
{
    // The lambda captures by reference, so it has to run before pdf::build() returns.
    return pdf::build(list.title,
                      [&](QPagedPaintDevice &device) { paint(device, list, fontFamily, shaping); });
}

} // namespace orvella::features::admin::reports
