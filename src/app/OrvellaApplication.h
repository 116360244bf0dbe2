#pragma once

#include <QApplication>

namespace orvella::app {

// The application object: an exception escaping any event handler is handed to the crash hooks
// instead of ending the program.
class OrvellaApplication : public QApplication {
    Q_OBJECT
public:
    OrvellaApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace orvella::app
