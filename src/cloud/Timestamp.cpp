/*
 * Converts between seconds plus nanoseconds, Qt date-times, milliseconds and RFC 3339 text. The
 * conversions into a Timestamp keep nanos at 0 or above, also before 1970, so a time is whole
 * seconds plus a forward fraction; ordering by seconds and then nanos depends on that.
 * Milliseconds drop the finer digits, while the text form keeps them.
 */
#include "Timestamp.h"

#include <QRegularExpression>

namespace orvella::cloud {

namespace {
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division truncates toward zero, so a negative inexact quotient needs one less: -1 ms
    // gives -1 s, and 999'000'000 nanos remain.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
} // namespace

Timestamp Timestamp::fromMSecsSinceEpoch(std::int64_t msecs)
{
    const std::int64_t seconds = floorDiv(msecs, 1000);
    return {seconds, static_cast<std::int32_t>((msecs - seconds * 1000) * 1'000'000)};
}

Timestamp Timestamp::fromDateTime(const QDateTime &dateTime)
{
    return fromMSecsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

std::int64_t Timestamp::toMSecsSinceEpoch() const
{
    return seconds * 1000 + nanos / 1'000'000;
}

QDateTime Timestamp::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(toMSecsSinceEpoch(), Qt::UTC);
}

QString Timestamp::toRfc3339() const
{
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    QString text = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (nanos != 0) {
        QString fraction = QString::number(nanos).rightJustified(9, QLatin1Char('0'));
        // Ends because nanos is not 0: 5'000'000 is padded to "005000000" and trimmed to "005".
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    return text + QLatin1Char('Z');
}

bool Timestamp::fromRfc3339(const QString &text, Timestamp *out)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(Z|z|[+-]\d{2}:\d{2})$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // Second 60 is refused here, as QTime has no leap seconds.
    if (!date.isValid() || !time.isValid())
        return false;
    std::int64_t seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    const QString zone = match.captured(8);
    if (zone.size() == 6) {
        const int sign = zone.at(0) == QLatin1Char('-') ? -1 : 1;
        const int offset = zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60;
        // A plus offset means local time is ahead of UTC: 12:00+02:00 is 10:00Z.
        seconds -= sign * offset;
    }
    const QString fraction = match.captured(7);
    // Padded on the right, since the digits are a fraction: ".5" is 500'000'000 nanos.
    const std::int32_t nanos = fraction.isEmpty() ? 0 : fraction.leftJustified(9, QLatin1Char('0')).toInt();
    *out = {seconds, nanos};
    return true;
}

} // namespace orvella::cloud
