/*
 * Builds a styled frame whose vertical layout takes the content, with a soft shadow behind it.
 */
#include "Card.h"

#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

namespace orvella::ui {

Card::Card(QWidget *parent) : QFrame(parent), m_body(new QVBoxLayout(this))
{
    setAttribute(Qt::WA_StyledBackground);
    setFrameShape(QFrame::StyledPanel);
    m_body->setContentsMargins(16, 16, 16, 16);
    m_body->setSpacing(8);
    auto *const shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    // Alpha 40 of 255 is about 16 % black, so the shadow stays faint.
    shadow->setColor(QColor(0, 0, 0, 40));
    setGraphicsEffect(shadow);
}

void Card::addContent(QWidget *content)
{
    m_body->addWidget(content);
}

} // namespace orvella::ui
