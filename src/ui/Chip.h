#pragma once

#include <QFrame>

class QCheckBox;
class QLabel;
class QToolButton;

namespace orvella::ui {

// A small rounded label, optionally selectable (filter chips) and optionally with a delete button
// (input chips).
class Chip : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected NOTIFY selectedChanged)
public:
    explicit Chip(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

    // When selectable, a click flips the selection.
    void setSelectable(bool selectable) { m_selectable = selectable; }
    bool isSelectable() const { return m_selectable; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    // A tick box before the label that shows and flips the selection (makes the chip selectable).
    void setTickBox(bool shown);
    QCheckBox *tickBox() const { return m_tick; }

    void setDeletable(bool deletable);
    bool isDeletable() const;
    void setDeleteToolTip(const QString &text);

Q_SIGNALS:
    void clicked();
    void selectedChanged(bool selected);
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_label;
    QCheckBox *m_tick = nullptr;
    QToolButton *m_delete;
    bool m_selectable = false;
    bool m_selected = false;
};

} // namespace orvella::ui
