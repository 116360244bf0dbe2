#pragma once

#include <QPushButton>

namespace orvella::ui {

class ProgressRing;

// A push button that, while its action runs, is disabled and shows a small progress ring at its
// leading end beside the label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeRing();

    ProgressRing *m_ring;
    bool m_busy = false;
};

} // namespace orvella::ui
