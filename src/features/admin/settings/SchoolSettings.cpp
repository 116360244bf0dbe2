/*
 * Translates between the stored settings document and what the page edits. SchoolSettings::read()
 * takes each field by its expected type, falls back where a value is missing and notes wrong types
 * in `unreadable` instead of failing; aboutFields() and chatFields() build the maps for the two
 * saves. Photos travel as whole maps inside PhotoEntry, and times as text that storedTime() writes
 * and readTime() accepts back.
 */
#include "SchoolSettings.h"

#include "core/model/DataModel.h"

#include <QRegularExpression>
#include <optional>

namespace orvella::features::admin::settings {

namespace {

namespace field = model::field;

// A whole number as a text holds it: digits with an optional sign, nothing around them.
std::optional<int> wholeNumber(const QString &text)
{
    // Nine digits at most keep the number inside an int, so toInt() cannot overflow; "1234567890"
    // is refused here instead.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

// The stored value as the page reports it: a text as it is, anything else as the store prints it.
QString shown(const cloud::Value &value)
{
    return value.isString() ? value.toString() : value.debugString();
}

// A stored time of day. A text without ":" (or none) keeps the default; so does one whose hour or
// minute lies outside the clock, since it could not be shown or saved back as it is. Anything else
// that is not a time is unreadable.
void readTime(const cloud::ValueMap &data, const QString &name, SchoolSettings &into, QTime &time)
{
    const auto found = data.constFind(name);
    if (found == data.constEnd() || found->isNull())
        return;
    if (!found->isString()) {
        into.unreadable.insert(name, shown(*found));
        return;
    }
    const QString text = found->toString();
    if (!text.contains(QLatin1Char(':')))
        return;
    // The colon found above guarantees two parts, so at(1) is valid; later parts are ignored.
    // "7:5" gives 07:05, "22:30:15" gives 22:30, "ab:10" is reported as unreadable and "25:00" is
    // passed over below.
    const QStringList parts = text.split(QLatin1Char(':'));
    const std::optional<int> hour = wholeNumber(parts.at(0));
    const std::optional<int> minute = wholeNumber(parts.at(1));
    if (!hour || !minute) {
        into.unreadable.insert(name, text);
        return;
    }
    if (*hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
        return;
    time = QTime(*hour, *minute);
}

} // namespace

PhotoEntry PhotoEntry::fromAddress(const QString &address)
{
    return PhotoEntry({{field::originalUrl, address}, {field::url, address}, {field::thumbnailUrl, address}});
}

PhotoEntry PhotoEntry::uploaded(const QString &address, const QString &fileName, std::optional<int> width,
                                std::optional<int> height)
{
    // An unknown dimension is stored as an explicit null, so the key is present either way.
    const auto dimension = [](std::optional<int> value) {
        return value ? cloud::Value(*value) : cloud::Value(nullptr);
    };
    return PhotoEntry({{field::originalUrl, address},
                       {field::url, address},
                       {field::thumbnailUrl, address},
                       {field::fileName, fileName},
                       {field::width, dimension(width)},
                       {field::height, dimension(height)}});
}

QString PhotoEntry::text(const QString &key) const
{
    // A value that is not a text reads as empty, which tileAddress() and sameAs() take as no
    // address.
    const cloud::Value value = m_fields.value(key);
    return value.isString() ? value.toString() : QString();
}

QString PhotoEntry::tileAddress() const
{
    const QString thumbnail = thumbnailUrl();
    return thumbnail.isEmpty() ? url() : thumbnail;
}

bool PhotoEntry::sameAs(const PhotoEntry &other) const
{
    const QString original = other.originalUrl();
    const QString view = other.url();
    // Without the empty checks, two entries that both lack an original would count as the same
    // photo.
    return (!original.isEmpty() && originalUrl() == original) || (!view.isEmpty() && url() == view);
}

void SchoolSettings::read(const cloud::ValueMap &data, SchoolSettings &into)
{
    // `into` may have been filled before, so remarks from an earlier read must go.
    into.unreadable.clear();
    const cloud::Value text = data.value(field::aboutSchoolText);
    if (!text.isNull() && !text.isString())
        into.unreadable.insert(field::aboutSchoolText, shown(text));
    into.aboutText = text.isString() ? text.toString() : QString();

    const cloud::Value photos = data.value(field::aboutSchoolImageUrls);
    if (!photos.isNull() && !photos.isArray())
        into.unreadable.insert(field::aboutSchoolImageUrls, shown(photos));
    into.photos.clear();
    // Plain addresses become maps here, so aboutFields() later stores one shape for old and new
    // photos. Other entries, empty maps included, are skipped.
    for (const cloud::Value &entry : photos.toArray()) {
        if (entry.isString())
            into.photos.append(PhotoEntry::fromAddress(entry.toString()));
        else if (entry.isMap() && !entry.toMap().isEmpty())
            into.photos.append(PhotoEntry(entry.toMap()));
    }

    const cloud::Value enabled = data.value(field::isScheduledChatLockEnabled);
    if (!enabled.isNull() && !enabled.isBoolean())
        into.unreadable.insert(field::isScheduledChatLockEnabled, shown(enabled));
    into.lockEnabled = enabled.isBoolean() && enabled.toBool();
    // A time is assigned only when the stored one can be used; otherwise `into` keeps what it
    // held, which is 22:00 and 07:00 in a fresh object.
    readTime(data, field::chatDisableTime, into, into.disableTime);
    readTime(data, field::chatEnableTime, into, into.enableTime);
}

QString storedTime(const QTime &time)
{
    // Pads both parts, so five past seven becomes "07:05"; seconds are dropped. The time has to be
    // valid, since an invalid QTime gives an hour of -1.
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

cloud::ValueMap aboutFields(const QString &schoolId, const QString &text, const QList<PhotoEntry> &photos,
                            const cloud::Timestamp &now)
{
    // The list is written as one array value, so `photos` must hold every photo to be kept, each
    // with its whole map.
    cloud::ValueArray entries;
    for (const PhotoEntry &photo : photos)
        entries.append(photo.fields());
    return {{field::schoolId, schoolId},
            {field::settingType, model::settingTypeAboutSchool},
            {field::aboutSchoolText, text.trimmed()},
            {field::aboutSchoolImageUrls, entries},
            {field::updatedAt, now}};
}

cloud::ValueMap chatFields(const QString &schoolId, bool lockEnabled, const QTime &disableTime,
                           const QTime &enableTime, const cloud::Timestamp &now)
{
    // Both times are written even with the lock off, so they are still there when it is switched
    // on again.
    return {{field::schoolId, schoolId},
            {field::isScheduledChatLockEnabled, lockEnabled},
            {field::chatDisableTime, storedTime(disableTime)},
            {field::chatEnableTime, storedTime(enableTime)},
            {field::updatedAt, now}};
}

} // namespace orvella::features::admin::settings
