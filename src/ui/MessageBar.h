#pragma once

#include "MessageKind.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace orvella::ui {

// A button on a message ("Undo"): pressing it runs `run` and ends the message.
struct MessageAction {
    QString label;
    std::function<void()> run;
};

// Shows `text` at the bottom of the window that holds `anyWidgetInWindow`, after the messages
// already waiting there.
void showMessage(QWidget *anyWidgetInWindow, const QString &text, MessageKind kind,
                 std::chrono::milliseconds duration = std::chrono::seconds(4));

// The same once the current frame is drawn: a page that reports while it is being built has no
// window yet. The text is taken then, in the language of that moment.
void showMessageSoon(QWidget *anyWidgetInWindow, std::function<QString()> text, MessageKind kind,
                     std::chrono::milliseconds duration = std::chrono::seconds(4));
void showMessage(QWidget *anyWidgetInWindow, const QString &text, MessageKind kind,
                 std::chrono::milliseconds duration, MessageAction action);

// The transient message strip of one top-level window: an overlay child of the window, created on
// first use, kept at the bottom edge across resizes. Messages are shown one at a time, in the order
// asked, each for its own duration.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    // The bar of the window holding `anyWidgetInWindow`, or nullptr when it has none yet.
    static MessageBar *of(QWidget *anyWidgetInWindow);
    // As of(), creating the bar when needed.
    static MessageBar *ensure(QWidget *anyWidgetInWindow);

    void enqueue(const QString &text, MessageKind kind, std::chrono::milliseconds duration,
                 MessageAction action = {});
    // Drops the current message and everything queued.
    void clear();

    bool isShowingMessage() const { return m_current.has_value(); }
    QString currentText() const;
    MessageKind currentKind() const;
    // The duration asked for, unaffected by the time scale.
    std::chrono::milliseconds currentDuration() const;
    QColor currentColour() const;
    // The current message's button label; empty when it has none.
    QString currentActionLabel() const;
    // Presses the current message's button, as a click does; false when it has none.
    bool triggerAction();
    int pending() const { return static_cast<int>(m_queue.size()); }
    // Every text shown so far, in order.
    QStringList history() const { return m_history; }

    // Tests: every duration is multiplied by `factor` before it is waited for (1 = real time).
    static void setTimeScale(double factor);
    static double timeScale();

Q_SIGNALS:
    // A message became current; `finished` when it left (ran out or was cleared).
    void messageShown(const QString &text);
    void messageFinished(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Message {
        QString text;
        MessageKind kind;
        std::chrono::milliseconds duration;
        MessageAction action;
    };

    explicit MessageBar(QWidget *window);
    void showNext();
    void finishCurrent();
    void place();

    QLabel *m_icon;
    QLabel *m_text;
    QPushButton *m_action;
    QTimer m_timer;
    std::optional<Message> m_current;
    QList<Message> m_queue;
    QStringList m_history;
};

} // namespace orvella::ui
