#pragma once

#include <QString>

namespace orvella::core::log {

// Writes one English diagnostic line to the debug console. Never pass a secret: these lines end up
// in terminals and bug reports.
void line(const QString &text);

// The prefix every line carries, so that a capture can tell ours from Qt's own messages.
QString prefix();

} // namespace orvella::core::log
