#pragma once

#include <QList>
#include <QStringList>

class QTextStream;

namespace orvella::bench {

// A plain-text table with a header row; the first column is left-aligned, the others right-aligned.
class ResultTable {
public:
    explicit ResultTable(QStringList header) : m_header(std::move(header)) {}

    void addRow(QStringList cells) { m_rows.append(std::move(cells)); }
    void print(QTextStream &out) const;

    static QString msecs(double value);                         // "0.123"
    static QString ratio(double numerator, double denominator); // "1.85x", "-" without a denominator

private:
    QStringList m_header;
    QList<QStringList> m_rows;
};

} // namespace orvella::bench
