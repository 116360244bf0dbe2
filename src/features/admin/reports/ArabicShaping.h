#pragma once

#include <QString>

namespace orvella::features::admin::reports {

// True when `text` holds at least one letter that shapeArabicName() covers.
bool containsArabicLetters(const QString &text);

// Writes every covered Arabic-script letter as the presentation form its neighbours call for
// (isolated, final, initial or medial), and lam followed by an alef as one ligature: the final
// form after a letter that joins it, the isolated form elsewhere. Letters without presentation
// forms in the standard (the Sorani ڕ ڵ ێ ە among them) and every other character are copied as
// they are. A pure function: the same text always gives the same result.
QString shapeArabicName(const QString &text);

} // namespace orvella::features::admin::reports
