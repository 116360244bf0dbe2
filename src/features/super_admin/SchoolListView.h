#pragma once

#include "SchoolCard.h"
#include "cloud/CloudError.h"
#include "cloud/ListenerRegistration.h"
#include "features/AppContext.h"
#include "ui/FormDialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

namespace orvella::ui {
class AsyncContent;
class CardColumn;
class FloatingActionButton;
} // namespace orvella::ui

namespace orvella::features::super_admin {

// Every school of the platform, live, in creation order, with the requests the operator can make
// of them: a new school with its first administrator, deactivation, activation and deletion.
class SchoolListView : public QWidget {
    Q_OBJECT
public:
    explicit SchoolListView(AppContext &context, QWidget *parent = nullptr);
    ~SchoolListView() override;

    void openCreateDialog();
    enum class Action { Deactivate, Activate, Delete };
    void askAction(const SchoolCard::School &school, Action action);

    QList<SchoolCard *> cards() const { return m_cards; }
    ui::AsyncContent *content() const { return m_content; }
    QWidget *addButton() const;

Q_SIGNALS:
    void schoolOpened(const QString &prefix, const QString &name);

private:
    using Outcome = ui::FormDialog::Outcome;

    void received(QList<SchoolCard::School> schools);
    void rebuildCards();
    QCoro::Task<Outcome> createSchool(QString name, QString prefix, QString adminName, QString adminEmail);
    QCoro::Task<> requestAction(SchoolCard::School school, Action action);

    AppContext &m_context;
    ui::AsyncContent *m_content;
    ui::CardColumn *m_column;
    QList<SchoolCard *> m_cards;
    ui::FloatingActionButton *m_addButton;
    cloud::ListenerRegistration m_listener;
    std::optional<QList<SchoolCard::School>> m_schools;
};

} // namespace orvella::features::super_admin
