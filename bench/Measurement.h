#pragma once

#include <QList>

namespace orvella::bench {

// Durations of the timed runs of one operation on one backend.
class Measurement {
public:
    void add(qint64 nanos) { m_nanos.append(nanos); }
    bool isEmpty() const { return m_nanos.isEmpty(); }
    qsizetype count() const { return m_nanos.size(); }

    double medianMSecs() const { return percentileMSecs(50); }
    double p90MSecs() const { return percentileMSecs(90); }
    // Nearest-rank percentile; 0 when nothing was measured.
    double percentileMSecs(int percent) const;

private:
    QList<qint64> m_nanos;
};

} // namespace orvella::bench
