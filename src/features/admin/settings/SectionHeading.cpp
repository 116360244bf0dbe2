/*
 * Builds the headings and rules that divide the settings page. The heading is created without a
 * parent and receives one through the layout it joins.
 */
#include "SectionHeading.h"

#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace orvella::features::admin::settings {

QFrame *makeDivider(int thickness, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(thickness);
    // A QFrame without a frame style draws no line; filling its background with the outline colour
    // makes the rule visible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, ui::Theme::outline);
    line->setPalette(palette);
    return line;
}

void addSectionHeading(QBoxLayout *layout, ui::TextBinder &texts, const core::LocalizedText &title,
                       QWidget *trailing)
{
    auto *heading = new QLabel;
    heading->setObjectName(QStringLiteral("sectionHeading"));
    heading->setWordWrap(true);
    ui::Theme::setTextRole(heading, "title");
    texts.bind(heading, title);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the heading the spare width and pushes `trailing` to the end.
    row->addWidget(heading, 1);
    if (trailing)
        row->addWidget(trailing);
    layout->addLayout(row);
    layout->addWidget(makeDivider(1));
}

} // namespace orvella::features::admin::settings
