#pragma once

#include "ui/Card.h"

#include <QString>

class QToolButton;

namespace orvella::features::super_admin {

// One school of the operator's list: its badge (grey when inactive), name and prefix, and the
// menu of its actions. A click on the card opens its overview.
class SchoolCard : public ui::Card {
    Q_OBJECT
public:
    struct School {
        QString prefix;
        QString name;
        bool active = true;
    };

    explicit SchoolCard(School school, QWidget *parent = nullptr);

    const School &school() const { return m_school; }
    QToolButton *menuButton() const { return m_menuButton; }

Q_SIGNALS:
    void opened();
    void deactivateRequested();
    void activateRequested();
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    School m_school;
    QToolButton *m_menuButton;
};

} // namespace orvella::features::super_admin
