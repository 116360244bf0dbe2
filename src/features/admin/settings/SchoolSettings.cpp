#include "SchoolSettings.h"

#include "core/model/DataModel.h"

#include <QRegularExpression>
#include <stdexcept>

namespace orvella::features::admin::settings {

namespace {

namespace field = model::field;

[[noreturn]] void refuse(const QString &why)
{
    throw std::invalid_argument(why.toStdString());
}

// A whole number as a text holds it: digits with an optional sign, nothing around them.
int wholeNumber(const QString &text, const QString &fieldName)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!pattern.match(text).hasMatch())
        refuse(QStringLiteral("%1: \"%2\" is not a number").arg(fieldName, text));
    return text.toInt();
}

// A stored time of day. A text without ":" (or none) keeps the default; so does one whose hour or
// minute lies outside the clock, since it could not be shown or saved back as it is.
void readTime(const cloud::ValueMap &data, const QString &name, QTime &into)
{
    const auto found = data.constFind(name);
    if (found == data.constEnd() || found->isNull())
        return;
    if (!found->isString())
        refuse(QStringLiteral("%1 is not a text: %2").arg(name, found->debugString()));
    const QString text = found->toString();
    if (!text.contains(QLatin1Char(':')))
        return;
    const QStringList parts = text.split(QLatin1Char(':'));
    const int hour = wholeNumber(parts.at(0), name);
    const int minute = wholeNumber(parts.at(1), name);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return;
    into = QTime(hour, minute);
}

} // namespace

PhotoEntry PhotoEntry::fromAddress(const QString &address)
{
    return PhotoEntry({{field::originalUrl, address}, {field::url, address}, {field::thumbnailUrl, address}});
}

PhotoEntry PhotoEntry::uploaded(const QString &address, const QString &fileName, std::optional<int> width,
                                std::optional<int> height)
{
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
    return (!original.isEmpty() && originalUrl() == original) || (!view.isEmpty() && url() == view);
}

void SchoolSettings::read(const cloud::ValueMap &data, SchoolSettings &into)
{
    const cloud::Value text = data.value(field::aboutSchoolText);
    if (!text.isNull() && !text.isString())
        refuse(QStringLiteral("aboutSchoolText is not a text: ") + text.debugString());
    into.aboutText = text.isString() ? text.toString() : QString();

    const cloud::Value photos = data.value(field::aboutSchoolImageUrls);
    if (!photos.isNull() && !photos.isArray())
        refuse(QStringLiteral("aboutSchoolImageUrls is not a list: ") + photos.debugString());
    into.photos.clear();
    for (const cloud::Value &entry : photos.toArray()) {
        if (entry.isString())
            into.photos.append(PhotoEntry::fromAddress(entry.toString()));
        else if (entry.isMap() && !entry.toMap().isEmpty())
            into.photos.append(PhotoEntry(entry.toMap()));
    }

    const cloud::Value enabled = data.value(field::isScheduledChatLockEnabled);
    if (!enabled.isNull() && !enabled.isBoolean())
        refuse(QStringLiteral("isScheduledChatLockEnabled is not a boolean: ") + enabled.debugString());
    into.lockEnabled = enabled.isBoolean() && enabled.toBool();
    readTime(data, field::chatDisableTime, into.disableTime);
    readTime(data, field::chatEnableTime, into.enableTime);
}

QString storedTime(const QTime &time)
{
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

cloud::ValueMap aboutFields(const QString &schoolId, const QString &text, const QList<PhotoEntry> &photos,
                            const cloud::Timestamp &now)
{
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
    return {{field::schoolId, schoolId},
            {field::isScheduledChatLockEnabled, lockEnabled},
            {field::chatDisableTime, storedTime(disableTime)},
            {field::chatEnableTime, storedTime(enableTime)},
            {field::updatedAt, now}};
}

} // namespace orvella::features::admin::settings
