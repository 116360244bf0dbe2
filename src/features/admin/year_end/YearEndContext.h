#pragma once

#include "core/model/SchoolClass.h"
#include "features/admin/AdminScope.h"

#include <QList>
#include <QString>
#include <optional>

class QComboBox;

namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::admin::year_end {

// What the page's cards share: the scope, the page's texts, and the school's classes once read.
// The page outlives its cards.
struct YearEndContext {
    AdminScope &scope;
    ui::TextBinder &binder;
    QString schoolId;
    QList<model::SchoolClass> classes;

    // A class as the page names it: "N/A" without an id, "Unnamed Class" for a class without a
    // name, "Loading..." for an id not (yet) among the classes.
    QString className(const std::optional<QString> &classId) const;
    // Fills a selector with the classes (but `excluded`), `selected` chosen, no signals sent.
    void fillSelector(QComboBox *box, const std::optional<QString> &selected,
                      const std::optional<QString> &excluded = std::nullopt) const;
    // `count` in the digits of the current language.
    QString number(qsizetype count) const;
};

} // namespace orvella::features::admin::year_end
