/*
 * Builds the card for one student entirely in the constructor: first the labels, then the action
 * buttons, then the badge and the outer layout that joins them. Nothing is refreshed later, so a
 * changed student, language or mode needs a new row. The row changes no data itself: clicks leave
 * it as signals without arguments, and a receiver can take the student from student().
 */
#include "StudentRow.h"

#include "StudentsTexts.h"
#include "core/l10n/LocaleProvider.h"
#include "ui/Icons.h"
#include "ui/LayoutAlignment.h"
#include "ui/PositionBadge.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvella::features::admin::students {

// The student is moved into m_student before the body runs, so the body must read the member and
// not the parameter. texts is kept as a reference and has to outlive the row.
StudentRow::StudentRow(model::Student student, int index, bool editMode, const ui::TextBinder &texts,
                       QWidget *parent)
    : ui::Card(parent), m_student(std::move(student)), m_texts(texts)
{
    setObjectName(QStringLiteral("studentRow"));
    const bool archived = m_student.isArchived();
    const QLocale locale = texts.locale().localizations().formattingLocale();

    // The substitute stands in only for an absent name; a stored empty string is shown as it is.
    auto *name = new QLabel(m_student.studentName.value_or(texts(texts::unnamedStudent)), this);
    name->setObjectName(QStringLiteral("studentName"));
    // By default QLabel guesses the format, so a name containing HTML tags would be rendered. As
    // plain text it appears just as it was typed.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    ui::Theme::setTextRole(name, "heading");
    ui::alignWithLayout(name);
    auto *classLine =
        new QLabel(texts(texts::classLine)
                       .arg(texts.isolate(m_student.className.value_or(texts(texts::noClassAssigned)))),
                   this);
    classLine->setObjectName(QStringLiteral("studentClass"));
    classLine->setTextFormat(Qt::PlainText);
    ui::Theme::setTextRole(classLine, "muted");
    classLine->setWordWrap(true);
    ui::alignWithLayout(classLine);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(name);
    lines->addWidget(classLine);
    if (editMode) {
        auto *code = new QLabel(
            texts(texts::accessCodeLine)
                .arg(texts.isolate(m_student.studentAccessCode.value_or(texts(texts::notGenerated)))),
            this);
        code->setObjectName(QStringLiteral("studentCode"));
        code->setTextFormat(Qt::PlainText);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ui::alignWithLayout(code);
        lines->addWidget(code);
    }

    auto *actions = new QHBoxLayout;
    actions->setSpacing(2);
    // Linked parents: nothing, one person, or two people for two and more.
    const qsizetype parents = m_student.linkedParentUids.size();
    if (parents > 0) {
        auto *indicator = new QToolButton(this);
        indicator->setObjectName(QStringLiteral("linkedParents"));
        indicator->setAutoRaise(true);
        indicator->setIcon(ui::Icons::icon(parents == 1 ? ui::IconName::Person : ui::IconName::Parents,
                                           ui::Theme::information));
        indicator->setIconSize(QSize(22, 22));
        indicator->setToolTip(texts(parents == 1 ? texts::oneLinkedParent : texts::twoLinkedParents));
        // In view mode it only shows.
        indicator->setEnabled(editMode);
        connect(indicator, &QToolButton::clicked, this, &StudentRow::parentsRequested);
        // Placed right here, so it comes before the other buttons; the loop further down skips it
        // by its object name.
        actions->addWidget(indicator);
    }
    // addAction only makes the button a child of the row; the loop further down places it. The
    // order of these calls is therefore the order on screen: the code button, then unarchive and
    // delete for an archived student, or edit and archive for an active one.
    connect(addAction("manageCodeButton", texts::manageAccessCode, ui::IconName::Key, ui::Theme::onSurface,
                      editMode),
            &QToolButton::clicked, this, &StudentRow::manageCodeRequested);
    if (archived) {
        connect(addAction("unarchiveButton", texts::unarchiveStudent, ui::IconName::Unarchive,
                          ui::Theme::success, editMode),
                &QToolButton::clicked, this, &StudentRow::unarchiveRequested);
        connect(addAction("deleteButton", texts::deleteArchived, ui::IconName::DeleteForever,
                          ui::Theme::error, editMode),
                &QToolButton::clicked, this, &StudentRow::deleteRequested);
    } else {
        connect(
            addAction("editButton", texts::editStudent, ui::IconName::Edit, ui::Theme::onSurface, editMode),
            &QToolButton::clicked, this, &StudentRow::editRequested);
        connect(addAction("archiveButton", texts::archiveStudent, ui::IconName::Archive, ui::Theme::removal,
                          editMode),
                &QToolButton::clicked, this, &StudentRow::archiveRequested);
    }
    // Collects the buttons in the order they were created. A tool button added to the row after
    // this point would stay outside the layout.
    const QList<QToolButton *> buttons = findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
    for (QToolButton *button : buttons) {
        if (button->objectName() != QStringLiteral("linkedParents"))
            actions->addWidget(button);
    }

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *badge = new ui::PositionBadge(36, archived ? ui::Theme::disabled : ui::Theme::primary,
                                        QColor(Qt::white), this);
    badge->setObjectName(QStringLiteral("positionBadge"));
    // index counts from 0, the badge from 1: the row with index 0 shows 1, and index 9 shows 10.
    badge->setNumber(index + 1, locale);
    // Aligned to the top, the badge stays level with the first line when a long name wraps. The
    // stretch of 1 on the next line gives the spare width to the text.
    row->addWidget(badge, 0, Qt::AlignTop);
    row->addLayout(lines, 1);
    auto *side = new QVBoxLayout;
    // Takes up the spare height above the buttons, which keeps them at the bottom of the row.
    side->addStretch();
    side->addLayout(actions);
    row->addLayout(side);
    body()->addLayout(row);
}

// Creates an icon-only button, so the tooltip is its one explanation in words, and returns it
// unplaced for the caller to connect. Within this class the name hides QWidget::addAction.
QToolButton *StudentRow::addAction(const char *objectName, const core::LocalizedText &hint, ui::IconName icon,
                                   const QColor &colour, bool enabled)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoRaise(true);
    button->setIcon(ui::Icons::icon(icon, colour));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(m_texts(hint));
    button->setEnabled(enabled);
    return button;
}

} // namespace orvella::features::admin::students
