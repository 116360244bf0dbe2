#pragma once

#include "features/payments/PaymentRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace orvella::features::payments::reports {

// The words of an exported report, in the language it is exported in.
struct ReportLabels {
    QString title;     // the PDF's heading
    QString generated; // the PDF's "Generated: …" line
    // Student, class, currency, total, paid, balance, status.
    QStringList headings;
    // By PaymentStatus: on track, overdue, paid in full.
    QStringList statusNames;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// An amount as a spreadsheet reads it: no grouping, a point before at most three fraction
// digits, no trailing zeros ("1500", "1234.5", "-250").
QString plainAmount(double amount);

// The report as CSV (RFC 4180: fields holding a comma, a quote or a line break are quoted, quotes
// doubled; CRLF line ends), UTF-8 with a byte-order mark so that spreadsheet programs read
// Arabic-script names as written.
QByteArray reportCsv(const QList<PaymentReportRow> &rows, const ReportLabels &labels);

// The report as an A4 table, in the labels' direction; laid out in points.
class PaymentReportPdf {
public:
    // `fontFamily` empty: the writer's default fonts. Safe off the user-interface thread.
    static QByteArray build(const QList<PaymentReportRow> &rows, const ReportLabels &labels,
                            const QString &fontFamily);
    // Paints onto a device whose page is A4; answers the number of pages.
    static int paint(QPagedPaintDevice &device, const QList<PaymentReportRow> &rows,
                     const ReportLabels &labels, const QString &fontFamily);
};

} // namespace orvella::features::payments::reports
