#pragma once

#include "SchoolSettings.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>

class QToolButton;

namespace orvella::ui {
class ProgressRing;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::settings {

// One school photo as a 100 × 100 tile with rounded corners, cropped to fill: a small ring while
// its picture loads, a grey broken-picture mark when it cannot be had, and in edit mode a round
// delete button in its corner.
class PhotoTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 100;
    enum class State { Loading, Shown, Failed };

    PhotoTile(PhotoEntry entry, ui::TextBinder &texts, QWidget *parent = nullptr);

    const PhotoEntry &entry() const { return m_entry; }
    State state() const { return m_state; }
    void setDeletable(bool deletable);
    QToolButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> load();
    void place();

    PhotoEntry m_entry;
    State m_state = State::Loading;
    QImage m_picture;
    ui::ProgressRing *m_ring;
    QToolButton *m_delete;
};

} // namespace orvella::features::admin::settings
