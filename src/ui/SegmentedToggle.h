#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

namespace orvella::ui {

class SegmentButton;

// Segments side by side in one rounded outline, one of them selected. A click only reports the
// choice: the owner decides whether the selection moves (a choice may need a password first).
class SegmentedToggle : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedToggle(QWidget *parent = nullptr);

    // Replaces the segment texts; the buttons (and the selection) stay when the count is unchanged,
    // so a language change keeps the state.
    void setSegments(const QStringList &texts);
    QStringList segments() const;
    int count() const { return static_cast<int>(m_buttons.size()); }

    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }

Q_SIGNALS:
    // Every click of a segment, the already selected one included.
    void segmentChosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<SegmentButton *> m_buttons;
    int m_selected = -1;
};

} // namespace orvella::ui
