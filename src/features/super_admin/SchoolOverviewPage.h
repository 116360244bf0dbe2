#pragma once

#include "features/AppContext.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

namespace orvella::ui {
class CountCard;
class ResponsiveCardGrid;
} // namespace orvella::ui

namespace orvella::features::super_admin {

// The seven counts of one school, read once when the page opens; the teachers' and the
// administrators' cards open those accounts.
class SchoolOverviewPage : public QWidget {
    Q_OBJECT
public:
    SchoolOverviewPage(AppContext &context, QString prefix, QString name, QWidget *parent = nullptr);
    ~SchoolOverviewPage() override;

    const QString &prefix() const { return m_prefix; }
    const QString &name() const { return m_name; }
    ui::CountCard *countCard(int index) const { return m_cards.at(index); }
    ui::ResponsiveCardGrid *grid() const { return m_grid; }

Q_SIGNALS:
    void teachersOpened();
    void adminsOpened();

private:
    QCoro::Task<> runCount(int index);

    AppContext &m_context;
    QString m_prefix;
    QString m_name;
    ui::ResponsiveCardGrid *m_grid;
    QList<ui::CountCard *> m_cards;
};

} // namespace orvella::features::super_admin
