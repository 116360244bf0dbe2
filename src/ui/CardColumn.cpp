/*
 * Keeps the cards in a scrolled vertical layout that ends in a stretch, and replaces them as a
 * whole set.
 */
#include "CardColumn.h"

#include <QVBoxLayout>

namespace orvella::ui {

CardColumn::CardColumn(int bottomSpace, QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cardColumnContent"));
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(16, 16, 16, bottomSpace);
    m_layout->setSpacing(8);
    m_layout->addStretch();
    setWidget(content);
}

void CardColumn::setCards(const QList<QWidget *> &cards)
{
    // Deletion is immediate, so pointers from an earlier cards() call dangle afterwards. A card
    // destroyed elsewhere has already become null here, and deleting null does nothing.
    for (const QPointer<QWidget> &card : std::as_const(m_cards))
        delete card.data();
    m_cards.clear();
    for (QWidget *card : cards) {
        // Before the closing stretch, so that few cards stay at the top.
        m_layout->insertWidget(m_layout->count() - 1, card);
        m_cards.append(card);
    }
}

QList<QWidget *> CardColumn::cards() const
{
    QList<QWidget *> cards;
    for (const QPointer<QWidget> &card : m_cards) {
        if (card)
            cards.append(card);
    }
    return cards;
}

} // namespace orvella::ui
