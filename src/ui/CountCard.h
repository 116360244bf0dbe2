#pragma once

#include "Card.h"
#include "Icons.h"
#include "core/state/SchoolCounts.h"

#include <optional>

class QLabel;

namespace orvella::ui {

class AsyncContent;

// One count of a school: an icon, the label, and below it a progress ring while the count runs,
// the number, or a red error icon whose hint carries the error. A clickable card opens what it
// counts.
class CountCard : public Card {
    Q_OBJECT
public:
    CountCard(IconName icon, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void showPending();
    void showValue(qint64 value);
    void showError(const QString &hint);
    // Numbers of a thousand and more as 1.2K, 3.4M (English notation).
    void setCompactNumbers(bool compact) { m_compactNumbers = compact; }
    void setClickable(bool clickable);

    // For tests: the number shown, or nothing while pending or failed.
    std::optional<qint64> shownValue() const { return m_value; }
    bool showsError() const;
    QString errorHint() const;

Q_SIGNALS:
    void clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fitLabel();

    QString m_fullLabel;
    QLabel *m_label;
    AsyncContent *m_valueArea;
    QLabel *m_number;
    std::optional<qint64> m_value;
    bool m_compactNumbers = false;
    bool m_clickable = false;
};

// The icon of each of a school's counts, the same wherever they are shown.
IconName schoolCountIcon(core::SchoolCount count);

// 999 → "999", 1234 → "1.2K", 1500 → "1.5K", 2000000 → "2M".
QString compactNumber(qint64 value);

} // namespace orvella::ui
