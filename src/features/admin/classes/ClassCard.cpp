/*
 * Lays out one class as a header with badge and name, a divider and a row of action buttons.
 * Clicks are passed on as the card's own signals; the card changes no data itself. The owner
 * pushes edit mode and sync state in through the setters. The name is cut to the label's width, so
 * it is worked out again on each resize as well as on a language change.
 */
#include "ClassCard.h"

#include "ClassesTexts.h"
#include "core/l10n/LocaleProvider.h"
#include "ui/Icons.h"
#include "ui/LayoutAlignment.h"
#include "ui/PositionBadge.h"
#include "ui/ProgressRing.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvella::features::admin::classes {

namespace {

constexpr int badgeSize = 32;
constexpr int nameLines = 2;

// `text` wrapped at `width` in at most `lines` lines, the last one cut with an ellipsis.
QString elideLines(const QString &text, const QFont &font, int width, int lines)
{
    // A label that has no width yet gets the full text; a later resize cuts it.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList out;
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        // The text ran out before the permitted number of lines was reached.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        // The last permitted line is elided from its start to the end of the whole text, not just
        // its own part, or no ellipsis would appear. Example with two lines and 40 characters: if
        // line two starts at 18 and holds 15, it ends at 33, so everything from 18 on is elided to
        // the width.
        if (out.size() == lines - 1 && line.textStart() + line.textLength() < text.size())
            out.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
        else
            out.append(part.trimmed());
    }
    layout.endLayout();
    // The breaks are written into the text, so the label shows the lines exactly as measured here.
    return out.join(QLatin1Char('\n'));
}

} // namespace

ClassCard::ClassCard(core::LocaleProvider &locale, const model::SchoolClass &schoolClass, int position,
                     QWidget *parent)
    : ui::Card(parent), m_class(schoolClass), m_texts(new ui::TextBinder(locale, this)),
      m_badge(new ui::PositionBadge(badgeSize, ui::Theme::primaryContainer, ui::Theme::onPrimary, this)),
      m_name(new QLabel(this))
{
    setObjectName(QStringLiteral("classCard_") + schoolClass.id);
    m_badge->setObjectName(QStringLiteral("classPosition"));
    m_name->setObjectName(QStringLiteral("className"));
    // A stored name could look like markup, which a label would otherwise detect and render.
    m_name->setTextFormat(Qt::PlainText);
    // A long name is cut, never widens the card.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui::Theme::setTextRole(m_name, "heading");
    ui::alignWithLayout(m_name);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    header->addWidget(m_name, 1);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(ui::Theme::outline.name()));

    auto *actions = new QHBoxLayout;
    actions->setSpacing(4);
    // addAction only creates and registers a button; its place in the row comes from the addWidget
    // calls below.
    m_sync = addAction("syncButton", ui::Icons::icon(ui::IconName::Sync));
    m_syncRing = new ui::ProgressRing(this);
    m_syncRing->setObjectName(QStringLiteral("syncRing"));
    m_syncRing->setFixedSize(24, 24);
    // Hidden explicitly, so isSyncRunning() is false from the start, even before the card is
    // shown.
    m_syncRing->hide();
    auto *assign = addAction("assignButton", ui::Icons::icon(ui::IconName::Assign));
    auto *rename = addAction("editButton", ui::Icons::icon(ui::IconName::Edit));
    auto *remove = addAction("deleteButton", ui::Icons::icon(ui::IconName::Delete, ui::Theme::error));
    actions->addStretch();
    actions->addWidget(m_sync);
    actions->addWidget(m_syncRing);
    actions->addWidget(assign);
    actions->addWidget(rename);
    actions->addWidget(remove);
    actions->addStretch();
    m_texts->bindToolTip(m_sync, texts::syncGroupChat);
    m_texts->bindToolTip(assign, texts::assignSubjects);
    m_texts->bindToolTip(rename, texts::editClass);
    m_texts->bindToolTip(remove, texts::deleteClass);
    // Signals are connected to signals. A disabled button emits no click, so outside edit mode
    // none of these requests goes out.
    connect(m_sync, &QToolButton::clicked, this, &ClassCard::syncRequested);
    connect(assign, &QToolButton::clicked, this, &ClassCard::assignRequested);
    connect(rename, &QToolButton::clicked, this, &ClassCard::renameRequested);
    connect(remove, &QToolButton::clicked, this, &ClassCard::deleteRequested);

    body()->addLayout(header, 1);
    body()->addWidget(divider);
    body()->addLayout(actions);

    // The number is formatted for the language and the name may be a translated placeholder, so
    // both are drawn again. The locale is captured by reference and must outlive the card.
    m_texts->onChange([this, position, &locale] {
        m_badge->setNumber(position, locale.localizations().formattingLocale());
        drawName();
    });
}

QToolButton *ClassCard::addAction(const char *objectName, const QIcon &icon)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    m_actions.append(button);
    return button;
}

// Only a missing name gets the placeholder; a name stored as an empty string stays empty.
QString ClassCard::displayName() const
{
    return m_class.name ? *m_class.name : m_texts->text(texts::unnamed);
}

void ClassCard::drawName()
{
    const QString name = displayName();
    // Qt reads a tooltip that looks like markup as markup: a stored name is escaped into a paragraph.
    m_name->setToolTip(QStringLiteral("<p>%1</p>").arg(name.toHtmlEscaped()));
    m_name->setText(elideLines(name, m_name->font(), m_name->width(), nameLines));
}

void ClassCard::resizeEvent(QResizeEvent *event)
{
    ui::Card::resizeEvent(event);
    drawName();
}

void ClassCard::setEditMode(bool editMode)
{
    for (QToolButton *button : std::as_const(m_actions))
        button->setEnabled(editMode);
}

void ClassCard::setSyncRunning(bool running)
{
    m_sync->setVisible(!running);
    m_syncRing->setVisible(running);
}

// Asks isHidden() and not isVisible(): a ring that is switched on but sits on a page not currently
// shown is not visible, yet the sync still counts as running.
bool ClassCard::isSyncRunning() const
{
    return !m_syncRing->isHidden();
}

} // namespace orvella::features::admin::classes
