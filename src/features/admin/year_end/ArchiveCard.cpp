/*
 * Lets an admin pick a class and set its active students to archived. Choosing a class updates the
 * stored id, the preview and then the card's texts and enabled states. Archiving hands MoveCard a
 * description of the job: the class, the question to confirm, a function that builds the writes
 * and the messages to show.
 */
#include "ArchiveCard.h"

#include "ClassMove.h"
#include "StudentPreview.h"
#include "YearEndContext.h"
#include "YearEndTexts.h"
#include "cloud/Clock.h"
#include "features/admin/EditModeProvider.h"
#include "ui/BusyButton.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace orvella::features::admin::year_end {

ArchiveCard::ArchiveCard(YearEndContext &context, QWidget *parent)
    : MoveCard(context, QStringLiteral("archiving"), parent), m_label(new QLabel(this)),
      m_selector(new QComboBox(this))
{
    setObjectName(QStringLiteral("archiveCard"));
    m_selector->setObjectName(QStringLiteral("archiveClassSelector"));
    m_button->setObjectName(QStringLiteral("archiveButton"));
    m_button->setProperty("variant", QStringLiteral("warning"));
    m_label->setWordWrap(true);
    body()->setSpacing(12);
    body()->addWidget(m_heading);
    body()->addWidget(m_label);
    body()->addWidget(m_selector);
    body()->addWidget(m_button);
    body()->addWidget(m_preview);
    // QComboBox emits activated only for a choice by the user, so refilling the selector in redraw
    // does not come back into chooseClass.
    connect(m_selector, &QComboBox::activated, this,
            [this](int index) { chooseClass(m_selector->itemData(index).toString()); });
    connect(m_button, &QPushButton::clicked, this, &ArchiveCard::archive);
}

void ArchiveCard::chooseClass(const std::optional<QString> &classId)
{
    // An empty id counts as no choice, so m_classId never holds an empty string here. It is set
    // before the preview and redraw, since redraw reads it.
    m_classId = classId && !classId->isEmpty() ? classId : std::nullopt;
    m_preview->showClass(m_classId);
    redraw();
}

QString ArchiveCard::caption() const
{
    const ui::TextBinder &t = m_context.binder;
    // One arg call fills both markers, so a "%2" inside a class name is left as it is.
    return t(texts::archiveListLine)
        .arg(t.isolate(m_context.className(m_classId)), m_context.number(m_preview->loadedCount()));
}

void ArchiveCard::redraw()
{
    const ui::TextBinder &t = m_context.binder;
    const bool editMode = m_context.scope.editMode.isEditMode();
    m_heading->setText(t(texts::archiveHeading));
    m_label->setText(t(texts::archiveLabel));
    m_context.fillSelector(m_selector, m_classId);
    m_selector->setPlaceholderText(t(texts::archiveHint));
    m_selector->setEnabled(editMode);
    m_button->setText(t(texts::archiveButton));
    // A busy button is left alone; otherwise a redraw during a running move could enable it again.
    if (!m_button->isBusy())
        m_button->setEnabled(editMode && m_classId);
    m_preview->setCaption(caption());
    m_preview->setEmptyText(t(texts::archiveEmpty));
}

void ArchiveCard::archive()
{
    // The method is public and can be called without the button, so the disabled state alone does
    // not guarantee a class.
    if (!m_classId) {
        ui::showMessage(this, m_context.binder.text(texts::selectArchiveClass), ui::MessageKind::Failure);
        return;
    }
    // Copies, because the functions below run later and m_classId may have changed by then.
    const QString classId = *m_classId;
    const QString className = m_context.className(classId);
    auto clock = m_context.scope.app.clock;
    start({classId, &texts::noStudentsToArchive,
           [this, className](qsizetype count) {
               const ui::TextBinder &b = m_context.binder;
               return ui::ConfirmationRequest{
                   b(texts::confirmArchivalTitle),
                   b(texts::confirmArchivalText).arg(m_context.number(count), b.isolate(className)),
                   b(texts::archiveStudents), b(texts::cancel), false};
           },
           [clock](const QList<cloud::DocumentSnapshot> &students) {
               // The time is read when the writes are built, and the students in that batch share
               // it as archivedAt.
               return ClassMove::archiving(students, clock->now());
           },
           QStringLiteral("Archiving students from class %1...").arg(classId), &texts::archived,
           &texts::errorArchiving});
}

} // namespace orvella::features::admin::year_end
