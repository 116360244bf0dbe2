/*
 * Lays out one subject as a row of icon, name and two buttons, and turns button clicks into
 * signals. The card changes nothing itself: its owner connects the signals, acts on the subject
 * and calls setEditMode to show or hide the buttons.
 */
#include "SubjectCard.h"

#include "ClassesTexts.h"
#include "ui/Icons.h"
#include "ui/LayoutAlignment.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace orvella::features::admin::classes {

SubjectCard::SubjectCard(core::LocaleProvider &locale, const model::Subject &subject, QWidget *parent)
    : ui::Card(parent), m_subject(subject), m_rename(new QToolButton(this)), m_delete(new QToolButton(this))
{
    setObjectName(QStringLiteral("subjectCard_") + subject.id);
    auto *binder = new ui::TextBinder(locale, this);
    auto *icon = new QLabel(this);
    icon->setPixmap(ui::Icons::icon(ui::IconName::Subject, ui::Theme::success).pixmap(28, 28));
    auto *name = new QLabel(this);
    name->setObjectName(QStringLiteral("subjectName"));
    // Names are typed by users; as plain text, a name such as "<b>A</b>" appears literally instead
    // of being rendered as markup.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    ui::alignWithLayout(name);
    if (subject.name)
        name->setText(*subject.name);
    else
        binder->bind(name, texts::unnamedSubject);
    m_rename->setObjectName(QStringLiteral("editSubjectButton"));
    m_rename->setIcon(ui::Icons::icon(ui::IconName::Edit));
    m_delete->setObjectName(QStringLiteral("deleteSubjectButton"));
    m_delete->setIcon(ui::Icons::icon(ui::IconName::Delete, ui::Theme::error));
    for (QToolButton *button : {m_rename, m_delete}) {
        button->setIconSize(QSize(22, 22));
        button->setAutoRaise(true);
    }
    binder->bindToolTip(m_rename, texts::editSubject);
    binder->bindToolTip(m_delete, texts::deleteSubject);
    // The signals carry no subject, so the receiver must know which card it connected to.
    connect(m_rename, &QToolButton::clicked, this, &SubjectCard::renameRequested);
    connect(m_delete, &QToolButton::clicked, this, &SubjectCard::deleteRequested);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(icon);
    // The stretch gives the name all spare width and keeps the buttons at the row's end.
    row->addWidget(name, 1);
    row->addWidget(m_rename);
    row->addWidget(m_delete);
    body()->addLayout(row);
}

void SubjectCard::setEditMode(bool editMode)
{
    // In view mode these are not offered at all, not merely disabled.
    m_rename->setVisible(editMode);
    m_delete->setVisible(editMode);
}

} // namespace orvella::features::admin::classes
