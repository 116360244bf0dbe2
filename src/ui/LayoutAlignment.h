#pragma once

#include <Qt>

class QLabel;

namespace orvella::ui {

// Keeps a label's text on the layout's leading side whatever script the text is in. Qt aligns
// plain text by the text's own direction, so a Latin name in an Arabic page (or an Arabic name in
// an English one) would otherwise sit at the far edge, away from its badge or icon. Follows later
// changes of the layout direction.
void alignWithLayout(QLabel *label, Qt::Alignment vertical = Qt::AlignVCenter);

} // namespace orvella::ui
