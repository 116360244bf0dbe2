/*
 * Sends copied text to an installed function or, if none is set, to the system clipboard; the
 * function is static and stays in force until it is replaced.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvella::ui {

namespace {

std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> current;
    return current;
}

} // namespace

void Clipboard::setText(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    QGuiApplication::clipboard()->setText(text);
}

void Clipboard::interceptForTesting(std::function<void(const QString &)> newSink)
{
    sink() = std::move(newSink);
}

} // namespace orvella::ui
