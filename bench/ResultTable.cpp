/*
 * Formats figures and prints aligned text columns. print() makes two passes, first to find the
 * widest cell of a column and then to write header, rule and rows padded to that width.
 */
#include "ResultTable.h"

#include <QTextStream>

namespace orvella::bench {

QString ResultTable::msecs(double value)
{
    return QString::number(value, 'f', 3);
}

QString ResultTable::ratio(double numerator, double denominator)
{
    // Catches zero and negative denominators, so no division by zero reaches the table.
    if (denominator <= 0)
        return QStringLiteral("-");
    return QString::number(numerator / denominator, 'f', 2) + QLatin1Char('x');
}

void ResultTable::print(QTextStream &out) const
{
    QList<qsizetype> widths;
    for (const QString &h : m_header)
        widths.append(h.size());
    for (const QStringList &row : m_rows)
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());

    auto line = [&](const QStringList &cells) {
        QStringList padded;
        // The header fixes the number of columns: missing cells print blank and surplus ones are
        // dropped.
        for (qsizetype i = 0; i < widths.size(); ++i) {
            const QString cell = i < cells.size() ? cells[i] : QString();
            padded.append(i == 0 ? cell.leftJustified(widths[i]) : cell.rightJustified(widths[i]));
        }
        out << padded.join(QStringLiteral(" | ")) << '\n';
    };
    line(m_header);
    QStringList rule;
    for (const qsizetype w : widths)
        rule.append(QString(w, QLatin1Char('-')));
    // The joint is as wide as " | ", which keeps the bars in line.
    out << rule.join(QStringLiteral("-|-")) << '\n';
    for (const QStringList &row : m_rows)
        line(row);
    out.flush();
}

} // namespace orvella::bench
