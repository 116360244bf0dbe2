/*
 * Computes percentiles on a sorted copy, which leaves the recorded order intact.
 */
#include "Measurement.h"

#include <algorithm>
#include <cmath>

namespace orvella::bench {

double Measurement::percentileMSecs(int percent) const
{
    if (m_nanos.isEmpty())
        return 0;
    QList<qint64> sorted = m_nanos;
    std::sort(sorted.begin(), sorted.end());
    // Nine runs at 90 percent give ceil(8.1) = 9, so index 8; the clamp keeps 0 percent at index
    // 0.
    const auto rank = static_cast<qsizetype>(std::ceil(percent / 100.0 * static_cast<double>(sorted.size())));
    return static_cast<double>(sorted[std::clamp<qsizetype>(rank - 1, 0, sorted.size() - 1)]) / 1e6;
}

} // namespace orvella::bench
