#pragma once

#include <QLineEdit>
#include <QString>

namespace orvella::ui {

// "#,##0.###" in en_US: comma groups, at most three fraction digits, no trailing zeros
// (1500 → "1,500", 1234.5 → "1,234.5").
QString amountFormat(double amount);

// A text field for money amounts that holds only whole numbers with comma grouping. Whatever the
// user types or pastes is reduced to its digits 0-9 and written back grouped, cursor at the end;
// nothing left means an empty field. An edit whose digits exceed largestAmount is refused and the
// field keeps its previous text.
class AmountField : public QLineEdit {
    Q_OBJECT
public:
    explicit AmountField(QWidget *parent = nullptr);

    // 2^53: the largest whole number a stored double keeps exactly.
    static constexpr qlonglong largestAmount = 9'007'199'254'740'992LL;

    // The text with its commas removed, read as a number; 0 when that is not a number.
    double amountValue() const { return parseAmount(text()); }
    static double parseAmount(const QString &text);

    // The input rule applied to `edited`, given the text before the edit.
    static QString formatInput(const QString &edited, const QString &previous);

private:
    void applyRule();

    QString m_accepted;
    bool m_applying = false;
};

} // namespace orvella::ui
