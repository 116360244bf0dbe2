/*
 * Wraps Qt's event delivery in a catch-all: an exception from a handler becomes a report naming
 * the receiver's class and the event type, and the event counts as not handled.
 */
#include "OrvellaApplication.h"

#include "CrashHooks.h"

#include <QEvent>
#include <QMetaEnum>

namespace orvella::app {

OrvellaApplication::OrvellaApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool OrvellaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString receiverName =
            receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QString();
        // valueToKey() answers null for a type without a named enumerator, such as one registered
        // at run time.
        const char *eventName = QMetaEnum::fromType<QEvent::Type>().valueToKey(event ? event->type() : 0);
        CrashHooks::reportFrameworkError(std::current_exception(),
                                         receiverName + u' ' +
                                             QString::fromLatin1(eventName ? eventName : "event"));
        return false;
    }
}

} // namespace orvella::app
