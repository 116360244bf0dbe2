#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

namespace orvella::features::admin::classes {

// The class cards: as many columns as fit with cells at most 400 wide, 12 apart, each 2.4 times
// as wide as high, and free space below the last row so the floating button covers no card.
class ClassCardGrid : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int maxCellWidth = 400;
    static constexpr int spacing = 12;
    static constexpr double aspectRatio = 2.4;
    static constexpr int endSpace = 80;

    explicit ClassCardGrid(QWidget *parent = nullptr);

    // Takes the cards over, in this order; the previous ones are deleted.
    void setCards(const QList<QWidget *> &cards);
    int columnCount() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QWidget *m_content;
    QList<QPointer<QWidget>> m_cards;
    int m_columns = 1;
};

} // namespace orvella::features::admin::classes
