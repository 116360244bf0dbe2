#pragma once

#include "core/model/UserRecord.h"
#include "ui/Card.h"

namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::admin::settings {

// One administrator account: a person icon, the name (with " (You)" on the signed-in one's own
// row) and, below it, the e-mail in edit mode only, and the department. No actions.
class AdminAccountRow : public ui::Card {
    Q_OBJECT
public:
    AdminAccountRow(const model::UserRecord &admin, bool isSelf, bool editMode, const ui::TextBinder &texts,
                    QWidget *parent = nullptr);
};

} // namespace orvella::features::admin::settings
