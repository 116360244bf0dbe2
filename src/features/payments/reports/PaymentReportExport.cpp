/*
 * Turns the payment report's rows into a CSV file or a PDF table, with the wording and the page
 * direction taken from ReportLabels. For CSV, reportCsv() cleans each value, and csvLine() quotes
 * and joins them. For PDF, build() lets paint() draw on a paged device through a ReportPainter,
 * which keeps the current height on the page in m_y and moves it down with everything it draws.
 * Its calls must therefore come in reading order: header, heading row, then the report rows.
 */
#include "PaymentReportExport.h"

#include "features/admin/reports/ArabicShaping.h"
#include "features/admin/reports/PdfDocument.h"
#include "features/admin/reports/PdfTextPainter.h"
#include "features/payments/PaymentStatusLook.h"
#include "ui/AmountField.h"
#include "ui/Theme.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <array>

namespace orvella::features::payments::reports {

using admin::reports::containsArabicLetters;
using admin::reports::PdfTextPainter;

namespace {

// The headings, the column shares and the cells of a row all follow this count and the same order,
// so a new column has to be added to each of them and to reportCsv().
constexpr int columnCount = 7;

// Looks the name up by the status's number, so statusNames must follow the numbering of
// PaymentStatus. A status without an entry gives an empty text.
QString statusName(const ReportLabels &labels, PaymentStatus status)
{
    return labels.statusNames.value(static_cast<int>(status));
}

// Quotes a field only if it holds a comma, a quotation mark or a line break, and doubles the
// quotation marks inside: 5" pipe becomes "5"" pipe".
QString csvField(const QString &text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (const QChar c : text) {
        if (special.contains(c)) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// Names typed by users are written so that a spreadsheet program shows them and never runs them as
// a formula ("=HYPERLINK(…)"): a leading apostrophe is the spreadsheets' own "this is text" mark.
QString csvText(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        return QLatin1Char('\'') + text;
    // Quoting comes later, in csvLine(), so the apostrophe ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1".
    return text;
}

QString csvLine(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted.append(csvField(field));
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

// Page geometry in points.
using admin::reports::pdf::pageHeight;
using admin::reports::pdf::pageWidth;
constexpr double margin = 42.52; // 1.5 cm
constexpr double padding = 4;
constexpr double border = 0.75;
constexpr int titleSize = 16;
constexpr int lineSize = 11;
constexpr int tableSize = 9;
const QColor headerBackground(0xEC, 0xEF, 0xF1);

// Shares of the content's width, in the order of the headings.
constexpr std::array<double, columnCount> columnShares{0.23, 0.14, 0.11, 0.13, 0.13, 0.13, 0.13};

// The colour defaults to black; of the report's cells only the status sets its own.
struct Cell {
    QString text;
    QColor colour = Qt::black;
};
using Cells = std::array<Cell, columnCount>;

// Keeps references to the device, the painter and the labels, so all three must outlive it.
// Lengths are in points, which holds only once the painter has been scaled as paint() does.
class ReportPainter {
public:
    ReportPainter(QPagedPaintDevice &device, QPainter &painter, const ReportLabels &labels,
                  const QString &family)
        : m_device(device), m_painter(painter), m_labels(labels),
          m_regular(admin::reports::pdf::font(family, tableSize, false)),
          m_bold(admin::reports::pdf::font(family, tableSize, true)),
          m_title(admin::reports::pdf::font(family, titleSize, true)),
          m_line(admin::reports::pdf::font(family, lineSize, false))
    {
    }

    void header()
    {
        for (const auto &[text, font] :
             {std::pair{m_labels.title, m_title}, std::pair{m_labels.generated, m_line}}) {
            // Measured first, because a long title can wrap and the next line has to start below
            // its real height.
            const double height = PdfTextPainter::height(text, font, contentWidth());
            draw(QRectF(margin, m_y, contentWidth(), height), text, font, Qt::black);
            m_y += height + 4;
        }
        m_y += 12;
    }

    void headingRow()
    {
        Cells cells;
        // value() gives an empty text for a missing heading, so a short list leaves blank cells
        // instead of reading past its end.
        for (int i = 0; i < columnCount; ++i)
            cells.at(static_cast<std::size_t>(i)).text = m_labels.headings.value(i);
        row(cells, m_bold, true);
    }

    void reportRow(const PaymentReportRow &report)
    {
        const Cells cells{Cell{report.studentName},
                          Cell{report.className},
                          Cell{report.currency},
                          Cell{ui::amountFormat(report.totalAmount)},
                          Cell{ui::amountFormat(report.totalPaid)},
                          Cell{ui::amountFormat(report.balance())},
                          Cell{statusName(m_labels, report.status), statusColour(report.status)}};
        // A row is not split between pages: its full height is checked before anything is drawn.
        // One that ends exactly at the bottom margin still fits; otherwise a new page starts at
        // the top margin with the headings repeated.
        if (m_y + rowHeight(cells, m_regular) > pageHeight - margin) {
            m_device.newPage();
            ++m_pages;
            m_y = margin;
            headingRow();
        }
        row(cells, m_regular, false);
    }

    int pages() const { return m_pages; }

private:
    static double contentWidth() { return pageWidth - 2 * margin; }
    static double columnWidth(std::size_t i) { return columnShares.at(i) * contentWidth(); }

    // The tallest cell sets the height of the row. Texts are measured at the column's width less
    // the padding on both sides, the same width row() draws them in, so the line breaks agree.
    static double rowHeight(const Cells &cells, const QFont &font)
    {
        double height = 0;
        for (std::size_t i = 0; i < cells.size(); ++i)
            height = std::max(height,
                              PdfTextPainter::height(cells.at(i).text, font, columnWidth(i) - 2 * padding));
        return height + 2 * padding;
    }

    void row(const Cells &cells, const QFont &font, bool heading)
    {
        const double height = rowHeight(cells, font);
        const bool rtl = m_labels.direction == Qt::RightToLeft;
        // Right to left: the first column stands at the right edge.
        double x = rtl ? margin + contentWidth() : margin;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const double width = columnWidth(i);
            // Here x is the right edge of the column, so the width comes off before the box is
            // made; left to right, x is the left edge and moves on after drawing.
            if (rtl)
                x -= width;
            const QRectF box(x, m_y, width, height);
            // The background goes first, as it would otherwise cover the border and the text.
            if (heading)
                m_painter.fillRect(box, headerBackground);
            m_painter.save();
            m_painter.setPen(QPen(Qt::black, border));
            m_painter.drawRect(box);
            m_painter.restore();
            draw(box.adjusted(padding, padding, -padding, -padding), cells.at(i).text, font,
                 cells.at(i).colour);
            if (!rtl)
                x += width;
        }
        m_y += height;
    }

    // A cell's own direction follows its text in a left-to-right page (an Arabic name reads from
    // the right); everything keeps to the page's direction otherwise.
    void draw(const QRectF &rect, const QString &text, const QFont &font, const QColor &colour)
    {
        const bool rtl = m_labels.direction == Qt::RightToLeft || containsArabicLetters(text);
        m_painter.save();
        m_painter.setPen(colour);
        PdfTextPainter::draw(m_painter, rect, text, font, rtl ? Qt::AlignRight : Qt::AlignLeft,
                             rtl ? Qt::RightToLeft : Qt::LeftToRight, true);
        m_painter.restore();
    }

    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    const ReportLabels &m_labels;
    QFont m_regular;
    QFont m_bold;
    QFont m_title;
    QFont m_line;
    double m_y = margin;
    // Starts at 1 because the device already stands on its first page when painting begins.
    int m_pages = 1;
};

} // namespace

// Writes an amount with up to three decimals, a point and no grouping: 12.5 goes from "12.500" to
// "12.5", and 1500 from "1500.000" through "1500." to "1500". The zeros of the whole part stay,
// since trimming stops at the point. A tiny negative such as -0.0001 rounds to "-0", which is
// turned into "0".
QString plainAmount(double amount)
{
    QString text = QString::number(amount, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QByteArray reportCsv(const QList<PaymentReportRow> &rows, const ReportLabels &labels)
{
    QString text = csvLine(labels.headings);
    // Only the names pass through csvText(): a negative balance also starts with a minus sign, and
    // the apostrophe would turn the number into text.
    for (const PaymentReportRow &row : rows)
        text += csvLine({csvText(row.studentName), csvText(row.className), row.currency,
                         plainAmount(row.totalAmount), plainAmount(row.totalPaid), plainAmount(row.balance()),
                         statusName(labels, row.status)});
    // The UTF-8 byte order mark in front lets spreadsheet programs recognise the encoding, without
    // which Kurdish and Arabic names could come out garbled.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

int PaymentReportPdf::paint(QPagedPaintDevice &device, const QList<PaymentReportRow> &rows,
                            const ReportLabels &labels, const QString &fontFamily)
{
    QPainter painter(&device);
    // Everything below is in points.
    const double scale = device.logicalDpiX() / 72.0;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    ReportPainter report(device, painter, labels, fontFamily);
    report.header();
    report.headingRow();
    for (const PaymentReportRow &row : rows)
        report.reportRow(row);
    return report.pages();
}

QByteArray PaymentReportPdf::build(const QList<PaymentReportRow> &rows, const ReportLabels &labels,
                                   const QString &fontFamily)
{
    // The page count returned by paint() is not needed here; a caller who wants it calls paint()
    // directly.
    return admin::reports::pdf::build(
        labels.title, [&](QPagedPaintDevice &device) { paint(device, rows, labels, fontFamily); });
}

} // namespace orvella::features::payments::reports
