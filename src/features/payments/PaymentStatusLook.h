#pragma once

#include "PaymentRecords.h"
#include "core/l10n/LocalizedText.h"

#include <QColor>

namespace orvella::features::payments {

// How a student's status is named and coloured wherever it is shown or printed.
const core::LocalizedText &statusText(PaymentStatus status);
QColor statusColour(PaymentStatus status);

} // namespace orvella::features::payments
