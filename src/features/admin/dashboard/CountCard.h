#pragma once

#include "ui/Card.h"
#include "ui/Icons.h"

#include <optional>

class QLabel;

namespace orvella::ui {
class AsyncContent;
}

namespace orvella::features::admin::dashboard {

// One of the dashboard's counts: an icon, the label, and below it a progress ring while the
// count runs, the number, or a red error icon whose hint carries the error.
class CountCard : public ui::Card {
    Q_OBJECT
public:
    CountCard(ui::IconName icon, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void showPending();
    void showValue(qint64 value);
    void showError(const QString &hint);

    // For tests: the number shown, or nothing while pending or failed.
    std::optional<qint64> shownValue() const { return m_value; }
    bool showsError() const;
    QString errorHint() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitLabel();

    QString m_fullLabel;
    QLabel *m_label;
    ui::AsyncContent *m_valueArea;
    QLabel *m_number;
    std::optional<qint64> m_value;
};

} // namespace orvella::features::admin::dashboard
