/*
 * Two switches turn a payment status into a shared text and a theme colour, with on track doubling
 * as the fallback.
 */
#include "PaymentStatusLook.h"

#include "PaymentsTexts.h"
#include "ui/Theme.h"

namespace orvella::features::payments {

const core::LocalizedText &statusText(PaymentStatus status)
{
    switch (status) {
    case PaymentStatus::paidInFull:
        return texts::statusPaid;
    case PaymentStatus::overdue:
        return texts::statusOverdue;
    case PaymentStatus::onTrack:
        break;
    }
    // Outside the switch, so a value matching no case still returns a reference to a lasting text.
    return texts::statusOnTrack;
}

QColor statusColour(PaymentStatus status)
{
    switch (status) {
    case PaymentStatus::paidInFull:
        return ui::Theme::success;
    case PaymentStatus::overdue:
        return ui::Theme::failure;
    case PaymentStatus::onTrack:
        break;
    }
    return ui::Theme::information;
}

} // namespace orvella::features::payments
