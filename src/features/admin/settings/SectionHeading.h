#pragma once

#include "core/l10n/LocalizedText.h"

class QBoxLayout;
class QFrame;
class QWidget;

namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::admin::settings {

// A horizontal rule: thin under a heading, thick between the page's sections.
QFrame *makeDivider(int thickness, QWidget *parent = nullptr);
// A section's heading (with an optional widget at its end, such as a button) and its divider.
void addSectionHeading(QBoxLayout *layout, ui::TextBinder &texts, const core::LocalizedText &title,
                       QWidget *trailing = nullptr);

} // namespace orvella::features::admin::settings
