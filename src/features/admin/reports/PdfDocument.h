#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace orvella::features::admin::reports {

// What every printed document shares: A4 in points, and one font rule.
namespace pdf {

constexpr double pageWidth = 595.28;
constexpr double pageHeight = 841.89;

// `family` is the bundled Arabic-script face (empty: the writer's defaults). The Arabic-script
// face has no Latin letters and its punctuation does not read back from the file, so a Latin face
// goes first and every Arabic-script letter falls through to the bundled one. Pixel sizes: the
// painter works in points, whatever the device's resolution.
QFont font(const QString &family, int pixelSize, bool bold);

// A one-or-more-page A4 document at 72 dpi (one unit is one point), painted by `paint`. Safe to
// call off the user-interface thread.
QByteArray build(const QString &title, const std::function<void(QPagedPaintDevice &device)> &paint);

} // namespace pdf

} // namespace orvella::features::admin::reports
