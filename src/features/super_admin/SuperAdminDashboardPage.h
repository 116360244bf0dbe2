#pragma once

#include "features/AppContext.h"

#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace orvella::features::super_admin {

class SchoolListView;

// The platform operator's page: the title bar with "Sign Out" and, below it, the school list, from
// which a school's overview and then its accounts open one over the other ("Back" returns). Its
// texts are English only: the operator's pages do not follow the language choice.
class SuperAdminDashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit SuperAdminDashboardPage(AppContext &context, QWidget *parent = nullptr);

    SchoolListView *schoolList() const { return m_schools; }
    // The page shown above the list, if any.
    QWidget *currentPage() const;
    void openOverview(const QString &prefix, const QString &name);
    void back();

private:
    void push(QWidget *page, const QString &title);
    void showTitle();

    AppContext &m_context;
    QLabel *m_title;
    QToolButton *m_back;
    QStackedWidget *m_stack;
    SchoolListView *m_schools;
    QStringList m_titles;
};

} // namespace orvella::features::super_admin
