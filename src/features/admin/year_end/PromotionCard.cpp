/*
 * Lets the administrator pick a source and a target class and moves the source's active students
 * into the target through MoveCard's read, confirm and write sequence. The two optional ids are
 * the state; the combo boxes are refilled from them on each redraw(), so a choice must go through
 * chooseSource() or chooseTarget() to last. Choosing a source also points the preview at that
 * class, whose loaded count the caption shows. promote() packs the ids, names and texts into a
 * Move and leaves the rest to start().
 */
#include "PromotionCard.h"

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
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvella::features::admin::year_end {

PromotionCard::PromotionCard(YearEndContext &context, QWidget *parent)
    : MoveCard(context, QStringLiteral("promotion"), parent), m_sourceLabel(new QLabel(this)),
      m_targetLabel(new QLabel(this)), m_source(new QComboBox(this)), m_target(new QComboBox(this)),
      m_arrow(new QLabel(this))
{
    setObjectName(QStringLiteral("promotionCard"));
    m_source->setObjectName(QStringLiteral("sourceClassSelector"));
    m_target->setObjectName(QStringLiteral("targetClassSelector"));
    m_button->setObjectName(QStringLiteral("promoteButton"));
    m_button->setProperty("variant", QStringLiteral("primary"));
    m_sourceLabel->setWordWrap(true);
    m_targetLabel->setWordWrap(true);
    m_arrow->setAlignment(Qt::AlignCenter);
    QFont arrowFont = m_arrow->font();
    arrowFont.setPixelSize(22);
    m_arrow->setFont(arrowFont);

    auto *selectors = new QGridLayout;
    selectors->setHorizontalSpacing(12);
    selectors->addWidget(m_sourceLabel, 0, 0);
    selectors->addWidget(m_targetLabel, 0, 2);
    selectors->addWidget(m_source, 1, 0);
    selectors->addWidget(m_arrow, 1, 1);
    selectors->addWidget(m_target, 1, 2);
    selectors->setColumnStretch(0, 1);
    selectors->setColumnStretch(2, 1);
    body()->setSpacing(12);
    body()->addWidget(m_heading);
    body()->addLayout(selectors);
    body()->addWidget(m_button);
    body()->addWidget(m_preview);

    // activated is emitted for a choice made by the user, not for an index set by code, so
    // refilling a box in redraw() does not come back here.
    connect(m_source, &QComboBox::activated, this,
            [this](int index) { chooseSource(m_source->itemData(index).toString()); });
    connect(m_target, &QComboBox::activated, this,
            [this](int index) { chooseTarget(m_target->itemData(index).toString()); });
    connect(m_button, &QPushButton::clicked, this, &PromotionCard::promote);
}

void PromotionCard::chooseSource(const std::optional<QString> &classId)
{
    m_sourceId = classId && !classId->isEmpty() ? classId : std::nullopt;
    // The old target may be the new source: with A to B chosen, picking B as source would
    // otherwise leave B to B.
    m_targetId.reset();
    m_preview->showClass(m_sourceId);
    redraw();
}

void PromotionCard::chooseTarget(const std::optional<QString> &classId)
{
    m_targetId = classId && !classId->isEmpty() ? classId : std::nullopt;
    redraw();
}

QString PromotionCard::caption() const
{
    const ui::TextBinder &t = m_context.binder;
    // Both values go into one arg() call, which replaces the markers in a single pass; with two
    // chained calls a class name containing %2 would be altered.
    return t(texts::promoteListLine)
        .arg(t.isolate(m_context.className(m_sourceId)), m_context.number(m_preview->loadedCount()));
}

void PromotionCard::redraw()
{
    const ui::TextBinder &t = m_context.binder;
    m_heading->setText(t(texts::promoteHeading));
    m_sourceLabel->setText(t(texts::fromLabel));
    m_targetLabel->setText(t(texts::toLabel));
    // A right-to-left layout mirrors the grid, which puts the source on the right, so the arrow is
    // turned to keep pointing at the target.
    m_arrow->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("\u2190")
                                                          : QStringLiteral("\u2192"));
    const bool editMode = m_context.scope.editMode.isEditMode();
    m_context.fillSelector(m_source, m_sourceId);
    m_source->setPlaceholderText(t(texts::fromHint));
    m_source->setEnabled(editMode);
    // The source is left out of the targets: with classes A, B and C and source A, the box offers
    // B and C.
    m_context.fillSelector(m_target, m_targetId, m_sourceId);
    m_target->setPlaceholderText(m_sourceId ? t(texts::toHint) : t(texts::selectSourceFirst));
    m_target->setEnabled(editMode && m_sourceId);
    m_button->setText(t(texts::promoteButton));
    if (!m_button->isBusy())
        m_button->setEnabled(editMode && m_sourceId && m_targetId);
    m_preview->setCaption(caption());
    m_preview->setEmptyText(t(texts::promoteEmpty));
}

void PromotionCard::promote()
{
    const ui::TextBinder &t = m_context.binder;
    if (!m_sourceId || !m_targetId) {
        ui::showMessage(this, t(texts::selectBoth), ui::MessageKind::Failure);
        return;
    }
    // The target box does not offer the source, but chooseTarget() accepts whatever id it is
    // given.
    if (*m_sourceId == *m_targetId) {
        ui::showMessage(this, t(texts::sameClass), ui::MessageKind::Failure);
        return;
    }
    // Copied now, so that the question and the batch name the classes chosen at the click even if
    // a selector changes before the answer.
    const QString sourceId = *m_sourceId;
    const QString targetId = *m_targetId;
    const QString sourceName = m_context.className(sourceId);
    const QString targetName = m_context.className(targetId);
    auto clock = m_context.scope.app.clock;
    start({sourceId, &texts::noStudentsToPromote,
           [this, sourceName, targetName](qsizetype count) {
               const ui::TextBinder &b = m_context.binder;
               return ui::ConfirmationRequest{
                   b(texts::confirmPromotionTitle),
                   b(texts::confirmPromotionText)
                       .arg(m_context.number(count), b.isolate(sourceName), b.isolate(targetName)),
                   b(texts::promote), b(texts::cancel), false};
           },
           [clock, targetId, targetName](const QList<cloud::DocumentSnapshot> &students) {
               return ClassMove::promotion(students, targetId, targetName, clock->now());
           },
           QStringLiteral("Promoting students from %1 to %2...").arg(sourceId, targetId), &texts::promoted,
           &texts::errorPromoting});
}

} // namespace orvella::features::admin::year_end
