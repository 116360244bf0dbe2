/*
 * Builds one card of the teacher list from a record, a position and the edit mode. Everything is
 * fixed during construction, so the owner replaces the row when any of these or the language
 * changes. Clicks are only passed on as signals; the dialogs and writes belong to the list tab.
 */
#include "TeacherRow.h"

#include "TeachersTexts.h"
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

namespace orvella::features::admin::teachers {

namespace {

// A disabled button stays visible, so the row keeps its shape in both modes.
QToolButton *actionButton(QWidget *parent, const char *objectName, const QString &hint, ui::IconName icon,
                          const QColor &colour, bool enabled)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoRaise(true);
    button->setIcon(ui::Icons::icon(icon, colour));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(hint);
    button->setEnabled(enabled);
    return button;
}

} // namespace

TeacherRow::TeacherRow(model::UserRecord teacher, int position, bool editMode, const ui::TextBinder &texts,
                       QWidget *parent)
    : ui::Card(parent), m_teacher(std::move(teacher))
{
    setObjectName(QStringLiteral("teacherRow"));
    // Reads m_teacher, because the parameter has already been moved from. A missing name is
    // replaced by a text, but an empty stored one is shown as it is.
    auto *name = new QLabel(m_teacher.fullName.value_or(texts(texts::unnamedTeacher)), this);
    name->setObjectName(QStringLiteral("teacherName"));
    // Stored text must not be taken for markup: with the label's automatic format, a name such as
    // "<b>x</b>" would show as a bold x.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    ui::Theme::setTextRole(name, "heading");
    ui::alignWithLayout(name);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    // Together with the stretch after the last line, this centres the text beside the badge,
    // whether there is one line or two.
    lines->addStretch();
    lines->addWidget(name);
    // E-mail addresses are personal data: shown only to an administrator who unlocked editing.
    if (editMode) {
        auto *email = new QLabel(m_teacher.email.value_or(texts(texts::noEmail)), this);
        email->setObjectName(QStringLiteral("teacherEmail"));
        email->setTextFormat(Qt::PlainText);
        email->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ui::Theme::setTextRole(email, "muted");
        ui::alignWithLayout(email);
        lines->addWidget(email);
    }
    lines->addStretch();

    auto *badge = new ui::PositionBadge(36, ui::Theme::primary, QColor(Qt::white), this);
    badge->setObjectName(QStringLiteral("positionBadge"));
    badge->setNumber(position, texts.locale().localizations().formattingLocale());
    QToolButton *edit = actionButton(this, "editButton", texts(texts::editTeacher), ui::IconName::Edit,
                                     ui::Theme::onSurface, editMode);
    QToolButton *remove = actionButton(this, "deleteButton", texts(texts::deleteTeacher),
                                       ui::IconName::Delete, ui::Theme::error, editMode);
    // The signals carry no data; the receiver already knows which record the row was built from.
    connect(edit, &QToolButton::clicked, this, &TeacherRow::editRequested);
    connect(remove, &QToolButton::clicked, this, &TeacherRow::deleteRequested);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(badge);
    // The factor of 1 gives the text all the spare width, which keeps the buttons at the far end
    // and leaves long names room before they wrap.
    row->addLayout(lines, 1);
    row->addWidget(edit);
    row->addWidget(remove);
    body()->addLayout(row);
}

} // namespace orvella::features::admin::teachers
