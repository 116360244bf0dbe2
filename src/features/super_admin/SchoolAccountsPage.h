#pragma once

#include "cloud/ListenerRegistration.h"
#include "cloud/Path.h"
#include "core/model/UserRecord.h"
#include "features/AppContext.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>
#include <map>
#include <optional>

namespace orvella::ui {
class AsyncContent;
class CardColumn;
} // namespace orvella::ui

namespace orvella::features::super_admin {

// The administrators or the teachers of one school, live, with the requests the operator can make
// for an account: a password reset, and for administrators also the removal of the edit-mode
// password and the deletion of the account (never of the school's last administrator).
class SchoolAccountsPage : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Admins, Teachers };
    enum class Request { ResetPassword, RemoveEditMode, DeleteAccount };

    SchoolAccountsPage(AppContext &context, Kind kind, QString prefix, QString schoolName,
                       QWidget *parent = nullptr);
    ~SchoolAccountsPage() override;

    QString title() const;
    void ask(const model::UserRecord &account, Request request);
    bool canDelete(const QString &uid) const;

    const QList<model::UserRecord> &accounts() const { return m_accounts; }
    ui::AsyncContent *content() const { return m_content; }

private:
    void rebuildCards();
    QCoro::Task<> send(model::UserRecord account, Request request);
    // Watches a sent deletion until the backend has carried it out or refused it; a refusal
    // un-marks the account and says why.
    void followDeletion(const QString &uid, const cloud::DocumentPath &task);

    AppContext &m_context;
    Kind m_kind;
    QString m_prefix;
    QString m_schoolName;
    ui::AsyncContent *m_content;
    ui::CardColumn *m_column;
    cloud::ListenerRegistration m_listener;
    QList<model::UserRecord> m_accounts;
    // Accounts whose deletion this page has requested: gone for the last-administrator rule,
    // though the backend has not removed them yet.
    QSet<QString> m_deletionRequested;
    std::map<QString, cloud::ListenerRegistration> m_deletionTasks; // by account
};

// The school's administrators ("Admin Accounts" of the overview).
class SchoolAdminsPage : public SchoolAccountsPage {
    Q_OBJECT
public:
    SchoolAdminsPage(AppContext &context, QString prefix, QString schoolName, QWidget *parent = nullptr)
        : SchoolAccountsPage(context, Kind::Admins, std::move(prefix), std::move(schoolName), parent)
    {
    }
};

// The school's teachers ("Total Teachers" of the overview).
class SchoolTeachersPage : public SchoolAccountsPage {
    Q_OBJECT
public:
    SchoolTeachersPage(AppContext &context, QString prefix, QString schoolName, QWidget *parent = nullptr)
        : SchoolAccountsPage(context, Kind::Teachers, std::move(prefix), std::move(schoolName), parent)
    {
    }
};

} // namespace orvella::features::super_admin
