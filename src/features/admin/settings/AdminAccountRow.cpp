/*
 * Lays out one administrator's account as a card with an icon, a title line and muted detail
 * lines. The constructor reads the record, the mode and the texts once and keeps none of them, so
 * a change in any of these needs a new row.
 */
#include "AdminAccountRow.h"

#include "SettingsTexts.h"
#include "ui/Icons.h"
#include "ui/LayoutAlignment.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvella::features::admin::settings {

namespace {

// Makes one detail label. The text comes from stored records, so it is shown as plain text and
// wraps when it is long.
QLabel *line(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    ui::Theme::setTextRole(label, "muted");
    ui::alignWithLayout(label);
    return label;
}

} // namespace

AdminAccountRow::AdminAccountRow(const model::UserRecord &admin, bool isSelf, bool editMode,
                                 const ui::TextBinder &texts, QWidget *parent)
    : ui::Card(parent)
{
    setObjectName(QStringLiteral("adminRow"));
    auto *icon = new QLabel(this);
    // A 28 pixel picture centred in a 36 pixel box leaves 4 pixels on each side.
    icon->setPixmap(ui::Icons::icon(ui::IconName::Person, ui::Theme::onSurfaceVariant).pixmap(28, 28));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);

    // The fallback text stands in for a missing name only. A name stored as an empty string is
    // shown as it is.
    auto *name = new QLabel(admin.fullName.value_or(texts(texts::unnamedAdmin)), this);
    name->setObjectName(QStringLiteral("adminName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    ui::Theme::setTextRole(name, "heading");
    ui::alignWithLayout(name);
    auto *title = new QHBoxLayout;
    title->setSpacing(0);
    title->addWidget(name, 0);
    if (isSelf) {
        auto *marker = new QLabel(texts(texts::youMarker), this);
        marker->setObjectName(QStringLiteral("selfMarker"));
        marker->setTextFormat(Qt::PlainText);
        QFont bold = marker->font();
        bold.setBold(true);
        marker->setFont(bold);
        title->addWidget(marker);
    }
    // The stretch takes the spare width, so the marker follows the name directly and is not pushed
    // to the far edge.
    title->addStretch(1);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addLayout(title);
    if (editMode)
        lines->addWidget(
            line(texts(texts::emailLine).arg(texts.isolate(admin.email.value_or(texts(texts::noEmail)))),
                 "adminEmail", this));
    // The fallback is a fixed English constant that does not go through the text lookup, while the
    // line around it does.
    lines->addWidget(line(texts(texts::departmentLine)
                              .arg(texts.isolate(admin.department.value_or(texts::notAvailableEnglish))),
                          "adminDepartment", this));

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // Aligned to the top, the icon stays beside the name when the detail lines wrap.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(lines, 1);
    body()->addLayout(row);
}

} // namespace orvella::features::admin::settings
