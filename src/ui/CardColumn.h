#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;

namespace orvella::ui {

// Cards one under the other in a scrolling column: 16 px around them, 8 px between them, and room
// below the last one (for a floating button over the list).
class CardColumn : public QScrollArea {
    Q_OBJECT
public:
    explicit CardColumn(int bottomSpace = 16, QWidget *parent = nullptr);

    // Takes the cards over in this order; the previous ones are deleted.
    void setCards(const QList<QWidget *> &cards);
    QList<QWidget *> cards() const;

private:
    QVBoxLayout *m_layout;
    QList<QPointer<QWidget>> m_cards;
};

} // namespace orvella::ui
