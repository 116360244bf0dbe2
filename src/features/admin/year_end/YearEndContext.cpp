/*
 * Turns the shared class list and plain counts into the names, selector entries and digits the
 * cards show.
 */
#include "YearEndContext.h"

#include "YearEndTexts.h"
#include "core/l10n/LocaleProvider.h"
#include "ui/TextBinder.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace orvella::features::admin::year_end {

QString YearEndContext::className(const std::optional<QString> &classId) const
{
    if (!classId)
        return binder.text(texts::notApplicable);
    for (const model::SchoolClass &schoolClass : classes) {
        if (schoolClass.id == *classId)
            return schoolClass.name.value_or(binder.text(texts::unnamedClass));
    }
    return binder.text(texts::loading);
}

void YearEndContext::fillSelector(QComboBox *box, const std::optional<QString> &selected,
                                  const std::optional<QString> &excluded) const
{
    // Clearing and refilling the box would otherwise emit index changes for selections nobody
    // made.
    const QSignalBlocker blocker(box);
    box->clear();
    for (const model::SchoolClass &schoolClass : classes) {
        if (excluded && schoolClass.id == *excluded)
            continue;
        box->addItem(schoolClass.name.value_or(binder.text(texts::unnamedClass)), schoolClass.id);
    }
    // findData() gives -1 for an id that is excluded or not among the classes, which selects
    // nothing and lets the placeholder show.
    box->setCurrentIndex(selected ? box->findData(*selected) : -1);
}

QString YearEndContext::number(qsizetype count) const
{
    return binder.locale().localizations().formattingLocale().toString(count);
}

} // namespace orvella::features::admin::year_end
