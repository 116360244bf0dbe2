#pragma once

#include "cloud/ListenerRegistration.h"
#include "cloud/Snapshot.h"
#include "features/admin/AdminScope.h"
#include "ui/FormDialog.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace orvella::cloud {
class CloudError;
}
namespace orvella::ui {
class AsyncContent;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::settings {

class AdminAccountRow;
class SettingsSession;

// "Administrator Accounts": the school's administrators, live, and the request for a new one.
class AdminAccountsSection : public QWidget {
    Q_OBJECT
public:
    AdminAccountsSection(AdminScope &scope, SettingsSession &session, QWidget *parent = nullptr);
    ~AdminAccountsSection() override;

    // Starts following the school's administrators (once the page knows its school).
    void start();
    void redraw();

    ui::AsyncContent *list() const { return m_list; }
    QList<AdminAccountRow *> rows() const { return m_rows; }
    QPushButton *addButton() const { return m_addButton; }
    void openAddDialog();

private:
    void build();
    void rebuildRows();
    void onError(const cloud::CloudError &error);
    QCoro::Task<ui::FormDialog::Outcome> submit(QString name, QString email, QString department);
    QCoro::Task<> sendRequest(QString name, QString email, QString department, QString schoolId);

    AdminScope &m_scope;
    SettingsSession &m_session;
    ui::TextBinder *m_texts;
    ui::AsyncContent *m_list;
    QWidget *m_rowsArea;
    QVBoxLayout *m_rowsLayout;
    QList<AdminAccountRow *> m_rows;
    QPushButton *m_addButton;

    cloud::ListenerRegistration m_listener;
    std::optional<cloud::QuerySnapshot> m_admins; // none until the first answer
    std::optional<QString> m_error;               // the list's error text, once it failed
    bool m_indexError = false;
};

} // namespace orvella::features::admin::settings
