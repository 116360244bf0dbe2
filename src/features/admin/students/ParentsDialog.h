#pragma once

#include "cloud/Snapshot.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace orvella::features {
struct AppContext;
}
namespace orvella::ui {
class BusyButton;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::students {

// The parents linked to one student: their e-mail addresses, and for each a request to reset the
// password or to delete the account, which the backend carries out.
class ParentsDialog : public QDialog {
    Q_OBJECT
public:
    enum class State { Loading, List, ConfirmReset, ConfirmDelete };
    struct Parent {
        QString id;
        QString email;
    };

    ParentsDialog(AppContext &context, QString schoolId, const cloud::DocumentSnapshot &student,
                  QWidget *parent);

    State state() const { return m_state; }
    const QList<Parent> &parents() const { return m_parents; }
    bool isBusy() const { return m_busy; }
    void askReset(int index);
    void askDelete(int index);
    void confirm();
    void cancelConfirmation();

Q_SIGNALS:
    // A delete request was written: the student list should be read again.
    void parentDeleted();

private:
    void build();
    void redraw();
    void rebuildList();
    QCoro::Task<> readParents();
    QCoro::Task<> sendRequest(bool reset);

    AppContext &m_context;
    QString m_schoolId;
    QString m_studentName;
    QStringList m_parentIds;
    QList<Parent> m_parents;
    std::optional<Parent> m_selected;
    State m_state = State::Loading;
    bool m_busy = false;
    bool m_started = false;

    ui::TextBinder *m_texts;
    QLabel *m_title;
    QStackedWidget *m_pages;
    QWidget *m_listPage;
    QVBoxLayout *m_listLayout;
    QLabel *m_confirmText;
    QPushButton *m_close;
    QPushButton *m_cancel;
    ui::BusyButton *m_confirm;
};

} // namespace orvella::features::admin::students
