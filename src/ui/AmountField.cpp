#include "AmountField.h"

#include <QLocale>

namespace orvella::ui {

namespace {

const QLocale &amountLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QString amountFormat(double amount)
{
    QString text = amountLocale().toString(amount, 'f', 3);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        qsizetype end = text.size();
        while (end > point + 1 && text.at(end - 1) == QLatin1Char('0'))
            --end;
        if (end == point + 1)
            end = point;
        text.truncate(end);
    }
    // A tiny negative amount rounds to "-0", which is not a number anyone wants to read.
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

AmountField::AmountField(QWidget *parent) : QLineEdit(parent)
{
    setInputMethodHints(Qt::ImhDigitsOnly);
    // Only edits by the user pass through the rule; text set by the program (a stored amount that
    // may carry a fraction) is shown as given.
    connect(this, &QLineEdit::textEdited, this, &AmountField::applyRule);
    // Remembers the last good text, for refusing an edit. Qt reports an edit as textEdited and
    // only then as textChanged, carrying the raw edited text, so read the field's current text.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_applying)
            m_accepted = text();
    });
}

double AmountField::parseAmount(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? value : 0.0;
}

QString AmountField::formatInput(const QString &edited, const QString &previous)
{
    if (edited.isEmpty())
        return edited;
    QString digits;
    for (const QChar c : edited) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    if (digits.isEmpty())
        return {};
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    // Amounts are stored as doubles, which keep whole numbers exactly only up to 2^53.
    if (!ok || value > AmountField::largestAmount)
        return previous;
    return amountLocale().toString(value);
}

void AmountField::applyRule()
{
    const QString formatted = formatInput(text(), m_accepted);
    m_applying = true;
    if (formatted != text())
        setText(formatted);
    setCursorPosition(static_cast<int>(text().size()));
    m_applying = false;
    m_accepted = text();
}

} // namespace orvella::ui
