#pragma once

#include "MoveCard.h"

#include <optional>

class QComboBox;

namespace orvella::features::admin::year_end {

// "Graduate/Archive Final Year Students": every active student of one class set to archived.
class ArchiveCard : public MoveCard {
    Q_OBJECT
public:
    ArchiveCard(YearEndContext &context, QWidget *parent = nullptr);

    QComboBox *classSelector() const { return m_selector; }
    const std::optional<QString> &classId() const { return m_classId; }
    void chooseClass(const std::optional<QString> &classId);
    void archive();
    void redraw() override;
    QString caption() const override;

private:
    std::optional<QString> m_classId;
    QLabel *m_label;
    QComboBox *m_selector;
};

} // namespace orvella::features::admin::year_end
