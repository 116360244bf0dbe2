#pragma once

#include "MoveCard.h"

#include <optional>

class QComboBox;

namespace orvella::features::admin::year_end {

// "Promote Students to Next Class": every active student of the source class into the target.
class PromotionCard : public MoveCard {
    Q_OBJECT
public:
    PromotionCard(YearEndContext &context, QWidget *parent = nullptr);

    QComboBox *sourceSelector() const { return m_source; }
    QComboBox *targetSelector() const { return m_target; }
    const std::optional<QString> &sourceClassId() const { return m_sourceId; }
    const std::optional<QString> &targetClassId() const { return m_targetId; }

    // A new source clears the target and reads the source's first preview page.
    void chooseSource(const std::optional<QString> &classId);
    void chooseTarget(const std::optional<QString> &classId);
    void promote();
    void redraw() override;
    QString caption() const override;

private:
    std::optional<QString> m_sourceId;
    std::optional<QString> m_targetId;
    QLabel *m_sourceLabel;
    QLabel *m_targetLabel;
    QComboBox *m_source;
    QComboBox *m_target;
    QLabel *m_arrow;
};

} // namespace orvella::features::admin::year_end
