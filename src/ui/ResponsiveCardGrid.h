#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

namespace orvella::ui {

// Lays cards out by the width W it is given: W > 1200 → 4 columns of width:height 1.2; W > 900 →
// 4 columns, 1.1; W > 600 → 2 columns, 1.3; otherwise one full-width card under the other, each at
// its own height, 16 px below each and 30 px after the last. Scrolls vertically.
class ResponsiveCardGrid : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int spacing = 16;
    static constexpr int listEndSpace = 30;

    struct Arrangement {
        int columns;
        // width / height of a card; 0 in the one-column list, where cards keep their own height.
        double aspectRatio;
    };
    static Arrangement arrangementFor(int availableWidth);

    explicit ResponsiveCardGrid(QWidget *parent = nullptr);

    // Takes the widgets over (they become children of the grid's content) in this order.
    void setCards(const QList<QWidget *> &cards);
    QList<QWidget *> cards() const;

    int columnCount() const { return m_arrangement.columns; }
    double aspectRatio() const { return m_arrangement.aspectRatio; }
    // Height of everything laid out, trailing space included.
    int contentHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();

    QWidget *m_content;
    QList<QPointer<QWidget>> m_cards;
    Arrangement m_arrangement{1, 0};
    bool m_relayingOut = false;
};

} // namespace orvella::ui
