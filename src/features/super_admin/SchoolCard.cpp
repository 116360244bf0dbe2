/*
 * Builds one school's card from a snapshot of its data and turns clicks into signals. The colours
 * and the menu are chosen once, in the constructor, from the active flag, so a school whose state
 * changes needs a new card. The card itself performs none of the actions: its owner connects to
 * the signals, asks for confirmation and sends the requests.
 */
#include "SchoolCard.h"

#include "SuperAdminTexts.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvella::features::super_admin {

SchoolCard::SchoolCard(School school, QWidget *parent)
    : ui::Card(parent), m_school(std::move(school)), m_menuButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("schoolCard"));
    setCursor(Qt::PointingHandCursor);
    const QColor accent = m_school.active ? ui::Theme::primary : ui::Theme::disabled;
    // In a style sheet the "::" of a namespace is written "--", so the selector must follow any
    // renaming of the namespaces or the class.
    if (!m_school.active)
        setStyleSheet(QStringLiteral("orvella--features--super_admin--SchoolCard { background: #EEEEEE; }"));

    auto *badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("schoolBadge"));
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(ui::Icons::icon(ui::IconName::School, QColor(Qt::white)).pixmap(24, 24));
    // The radius is half of the badge's 44 pixels, which makes the square a circle.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(accent.name()));

    auto *name = new QLabel(m_school.name, this);
    name->setObjectName(QStringLiteral("schoolName"));
    // Plain text keeps a name that contains markup from being rendered as rich text.
    name->setTextFormat(Qt::PlainText);
    ui::Theme::setTextRole(name, "heading");
    auto *prefix = new QLabel(text(texts::prefixLine).arg(m_school.prefix), this);
    prefix->setObjectName(QStringLiteral("schoolPrefix"));
    ui::Theme::setTextRole(prefix, "muted");
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(name);
    lines->addWidget(prefix);

    m_menuButton->setObjectName(QStringLiteral("schoolMenuButton"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setIcon(ui::Icons::icon(ui::IconName::More));
    m_menuButton->setIconSize(QSize(22, 22));
    m_menuButton->setToolTip(text(texts::schoolActions));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_menuButton);
    menu->setObjectName(QStringLiteral("schoolMenu"));
    if (m_school.active)
        connect(menu->addAction(text(texts::deactivateSchool)), &QAction::triggered, this,
                &SchoolCard::deactivateRequested);
    else
        connect(menu->addAction(text(texts::activateSchool)), &QAction::triggered, this,
                &SchoolCard::activateRequested);
    QAction *remove =
        menu->addAction(ui::Icons::icon(ui::IconName::Delete, ui::Theme::error), text(texts::deleteSchool));
    connect(remove, &QAction::triggered, this, &SchoolCard::deleteRequested);
    m_menuButton->setMenu(menu);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(badge);
    row->addLayout(lines, 1);
    row->addWidget(m_menuButton);
    body()->addLayout(row);
}

void SchoolCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the card cancels the click. The base handler still runs on this object
    // after the signal, so a slot of opened() must not delete the card directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT opened();
    ui::Card::mouseReleaseEvent(event);
}

} // namespace orvella::features::super_admin
