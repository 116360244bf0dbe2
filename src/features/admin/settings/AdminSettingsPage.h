#pragma once

#include "features/admin/AdminScope.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::admin::settings {

class AboutSchoolSection;
class AdminAccountsSection;
class ChatControlsSection;
class SettingsSession;

// The settings section of the panel: one scrolling page with the school's description and photos,
// its chat controls and its administrator accounts. It reads the school's settings document once
// at its start; while that read or a save runs, the page is dimmed behind a spinner.
class AdminSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit AdminSettingsPage(AdminScope &scope, QWidget *parent = nullptr);
    ~AdminSettingsPage() override;

    SettingsSession &session() const { return *m_session; }
    bool isLoading() const;
    bool isStarted() const { return m_started; }
    AboutSchoolSection *aboutSection() const { return m_about; }
    ChatControlsSection *chatSection() const { return m_chat; }
    AdminAccountsSection *adminsSection() const { return m_admins; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void redraw();
    QCoro::Task<> start();
    // Reads the settings document; answers whether it was read (a missing one counts as read).
    QCoro::Task<bool> load(QString schoolId);

    AdminScope &m_scope;
    ui::TextBinder *m_texts;
    SettingsSession *m_session;
    bool m_firstStartPending = true;
    bool m_started = false;

    QStackedWidget *m_stack;
    QScrollArea *m_scroll;
    QWidget *m_busyView;
    QLabel *m_unavailable;
    AboutSchoolSection *m_about;
    ChatControlsSection *m_chat;
    AdminAccountsSection *m_admins;
};

} // namespace orvella::features::admin::settings
