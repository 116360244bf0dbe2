#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace orvella::ui {

class RailDestinationButton;

// The vertical list of a shell's sections. Labels are always shown; the selected destination shows
// its filled icon on a primary-colour pill. A divider runs along the rail's end edge (the right in
// left-to-right layouts, the left in right-to-left ones).
class NavigationRail : public QWidget {
    Q_OBJECT
public:
    struct Destination {
        QIcon icon;
        QIcon selectedIcon;
        QString label;
    };

    explicit NavigationRail(QWidget *parent = nullptr);

    // Replaces all destinations; the selection moves to 0 (or -1 when there are none).
    void setDestinations(const QList<Destination> &destinations);
    // New texts for the existing destinations, in order (after a language change).
    void setLabels(const QStringList &labels);
    QStringList labels() const;
    int count() const { return static_cast<int>(m_buttons.size()); }

    // Changes the highlighted destination without emitting destinationSelected.
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }

    // The rectangle of the end-edge divider, in rail coordinates.
    QRect dividerRect() const;

Q_SIGNALS:
    // The user chose a destination (also when it was already selected; the rail has already
    // highlighted it).
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QList<RailDestinationButton *> m_buttons;
    int m_selected = -1;
};

} // namespace orvella::ui
