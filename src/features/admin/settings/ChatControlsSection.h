#pragma once

#include "features/admin/AdminScope.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QTime>
#include <QWidget>

class QLabel;
class QPushButton;

namespace orvella::core {
struct LocalizedText;
}
namespace orvella::ui {
class TextBinder;
class ToggleSwitch;
} // namespace orvella::ui

namespace orvella::features::admin::settings {

class SettingsSession;
class StatusLine;
struct SchoolSettings;

// "Chat Controls": the school's daily chat lock. The switch saves at once; picked times wait for
// "Save Changes" (or the next change of the switch).
class ChatControlsSection : public QWidget {
    Q_OBJECT
public:
    ChatControlsSection(AdminScope &scope, SettingsSession &session, QWidget *parent = nullptr);
    ~ChatControlsSection() override;

    void setLoaded(const SchoolSettings &settings);
    void redraw();

    bool lockEnabled() const { return m_lockEnabled; }
    QTime disableTime() const { return m_disableTime; }
    QTime enableTime() const { return m_enableTime; }
    ui::ToggleSwitch *lockSwitch() const { return m_switch; }
    StatusLine *status() const { return m_status; }
    // Says which stored values could not be read; hidden when all could.
    QLabel *unreadableNote() const { return m_unreadableNote; }

    void setLockEnabled(bool enabled);
    void saveChanges();

private:
    enum class Which { Disable, Enable };
    void build();
    QPushButton *makeTimeRow(const core::LocalizedText &label, QLabel *&value, Which which);
    void pickTime(Which which);
    QCoro::Task<> save();

    AdminScope &m_scope;
    SettingsSession &m_session;
    ui::TextBinder *m_texts;
    bool m_lockEnabled = false;
    QTime m_disableTime;
    QTime m_enableTime;
    QMap<QString, QString> m_unreadable; // field → stored value, until a save replaces them

    ui::ToggleSwitch *m_switch;
    QWidget *m_timeBlock;
    QPushButton *m_disableRow;
    QPushButton *m_enableRow;
    QLabel *m_disableValue = nullptr;
    QLabel *m_enableValue = nullptr;
    QPushButton *m_saveButton;
    QLabel *m_unreadableNote;
    StatusLine *m_status;
};

} // namespace orvella::features::admin::settings
