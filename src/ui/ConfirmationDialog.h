#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace orvella::ui {

struct ConfirmationRequest {
    QString title;
    QString text;
    QString confirmLabel;
    QString cancelLabel;
    // The confirm button turns red for actions that cannot be undone.
    bool destructive = false;
    // Another colour for the confirm button (a warning in orange, a harmless change in green).
    std::optional<QColor> confirmColour = std::nullopt;
};

// "Are you sure?" before an action. Never blocks: the answer arrives through a callback, so the
// caller's own coroutine or slot carries on from there.
class ConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    // Opens a window-modal dialog over `parent` and calls `onResult` once with the answer (false
    // for cancel, Escape or closing the window). The callback is dropped if `parent` goes first.
    static void ask(QWidget *parent, const ConfirmationRequest &request, std::function<void(bool)> onResult);

    // Tests: the next ask() shows nothing and answers `confirmed`, asynchronously (queued), as a
    // real dialog would. Answers queue up when called several times.
    static void answerNextWith(bool confirmed);
    static void clearPreparedAnswers();
    static int preparedAnswers();

    explicit ConfirmationDialog(QWidget *parent = nullptr);
    // New texts (also for a language change while the dialog is open).
    void setRequest(const ConfirmationRequest &request);
    ConfirmationRequest request() const { return m_request; }

private:
    ConfirmationRequest m_request;
    QLabel *m_title;
    QLabel *m_text;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

} // namespace orvella::ui
