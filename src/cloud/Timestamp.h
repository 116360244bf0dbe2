#pragma once

#include <QDateTime>
#include <QString>
#include <compare>
#include <cstdint>

namespace orvella::cloud {

// A point in time with nanosecond precision, as the document store keeps it.
struct Timestamp {
    std::int64_t seconds = 0;
    std::int32_t nanos = 0; // 0 .. 999'999'999

    static Timestamp fromDateTime(const QDateTime &dateTime);
    static Timestamp fromMSecsSinceEpoch(std::int64_t msecs);
    QDateTime toDateTime() const; // millisecond precision, UTC
    std::int64_t toMSecsSinceEpoch() const;

    // RFC 3339 in UTC with as many fraction digits as needed ("2026-12-16T05:09:53.123456Z").
    QString toRfc3339() const;
    static bool fromRfc3339(const QString &text, Timestamp *out);

    friend auto operator<=>(const Timestamp &, const Timestamp &) = default;
    friend bool operator==(const Timestamp &, const Timestamp &) = default;
};

} // namespace orvella::cloud
