#pragma once

#include <QString>
#include <functional>

namespace orvella::ui {

// The system clipboard behind a seam, so tests can see what was copied without a desktop session.
class Clipboard {
public:
    static void setText(const QString &text);
    // Tests: receive copied texts instead of the system clipboard (nullptr restores it).
    static void interceptForTesting(std::function<void(const QString &)> sink);
};

} // namespace orvella::ui
