#pragma once

#include "ui/Card.h"

#include <QCoro/QCoroTask>

class QLabel;

namespace orvella::ui {
class BusyButton;
}

namespace orvella::features::admin::year_end {

struct YearEndContext;

// "Clear Past Year Data": after a last confirmation, asks the backend (one clean-up task) to delete
// the school's announcements, homework, albums, student payments and chat contents. The page does
// not follow the task further.
class CleanupCard : public ui::Card {
    Q_OBJECT
public:
    explicit CleanupCard(YearEndContext &context, QWidget *parent = nullptr);

    ui::BusyButton *button() const { return m_button; }
    bool isClearing() const { return m_clearing; }
    void requestCleanup();
    void redraw();

private:
    QCoro::Task<> sendRequest();

    YearEndContext &m_context;
    bool m_clearing = false;
    QLabel *m_heading;
    QLabel *m_warning;
    ui::BusyButton *m_button;
};

} // namespace orvella::features::admin::year_end
