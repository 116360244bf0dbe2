#pragma once

#include <QObject>
#include <QTimer>

namespace orvella::tools {

// Turns SIGINT and SIGTERM into a Qt signal. The handler only sets a flag (all that is safe inside
// a signal handler); a timer on the event loop looks at it.
class InterruptWatcher : public QObject {
    Q_OBJECT
public:
    explicit InterruptWatcher(QObject *parent = nullptr);
    ~InterruptWatcher() override;

    // Ends the wait as a signal would, for a command that has a reason of its own to stop.
    void requestStop() { Q_EMIT interrupted(); }

Q_SIGNALS:
    void interrupted();

private:
    QTimer m_poll;
};

} // namespace orvella::tools
