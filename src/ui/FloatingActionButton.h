#pragma once

#include <QPushButton>

namespace orvella::ui {

// The page's main action, floating over its content at the bottom trailing corner (bottom left in
// right-to-left layouts). "Muted" draws it grey while it stays clickable (an action that first
// asks for a choice).
class FloatingActionButton : public QPushButton {
    Q_OBJECT
public:
    // Floats over `host`, which it follows through resizes and direction changes.
    explicit FloatingActionButton(QWidget *host);

    void setMuted(bool muted);
    // Sets the label and fits the button around it.
    void setLabel(const QString &label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
};

} // namespace orvella::ui
