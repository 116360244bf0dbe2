#pragma once

#include <Qt>

class QLabel;
class QWidget;

namespace orvella::ui {

// Keeps a label's text on the layout's leading side whatever script the text is in. Qt aligns
// plain text by the text's own direction, so a Latin name in an Arabic page (or an Arabic name in
// an English one) would otherwise sit at the far edge, away from its badge or icon. Follows later
// changes of the layout direction.
void alignWithLayout(QLabel *label, Qt::Alignment vertical = Qt::AlignVCenter);

// Grows a window to the height its layout needs at its present width. Unlike adjustSize(), it
// does not stop at two thirds of the screen, where wrapped texts of a long form would be cut.
void fitHeightToContent(QWidget *window);

} // namespace orvella::ui
