#pragma once

#include "cloud/Timestamp.h"
#include "cloud/Value.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QTime>
#include <optional>

namespace orvella::features::admin::settings {

// One school photo as the settings document keeps it. The map is kept whole, so keys written by
// the backend (derived files) survive a save.
class PhotoEntry {
public:
    PhotoEntry() = default;
    explicit PhotoEntry(cloud::ValueMap fields) : m_fields(std::move(fields)) {}
    // An older document's plain address: the same address for the picture, its view and its tile.
    static PhotoEntry fromAddress(const QString &address);
    // A freshly uploaded picture; `width` and `height` are none when it could not be decoded.
    static PhotoEntry uploaded(const QString &address, const QString &fileName, std::optional<int> width,
                               std::optional<int> height);

    QString originalUrl() const { return text(QStringLiteral("originalUrl")); }
    QString url() const { return text(QStringLiteral("url")); }
    QString thumbnailUrl() const { return text(QStringLiteral("thumbnailUrl")); }
    // The tile's address: the thumbnail, else the full view; empty when there is neither.
    QString tileAddress() const;
    // Whether `other` is the same photo: the same non-empty original or view address.
    bool sameAs(const PhotoEntry &other) const;
    const cloud::ValueMap &fields() const { return m_fields; }

private:
    QString text(const QString &key) const;
    cloud::ValueMap m_fields;
};

// What the page shows of the school's settings document, with the defaults of a missing one.
struct SchoolSettings {
    static QTime defaultDisableTime() { return QTime(22, 0); }
    static QTime defaultEnableTime() { return QTime(7, 0); }

    QString aboutText;
    QList<PhotoEntry> photos;
    bool lockEnabled = false;
    QTime disableTime = defaultDisableTime();
    QTime enableTime = defaultEnableTime();
    // Fields whose stored value could not be read (a value of the wrong type, a time whose parts
    // are not numbers), with that value as text. Each keeps its default, so that the page stays
    // usable and the next save of its section stores a sound value in its place.
    QMap<QString, QString> unreadable;

    // Reads the document's fields into `into`, field by field.
    static void read(const cloud::ValueMap &data, SchoolSettings &into);
};

// "HH:mm" on the 24-hour clock, as the chat-lock fields store times.
QString storedTime(const QTime &time);

// The fields of "Save Info" and of the chat controls' save, for merging writes that leave each
// other's fields alone. Both carry the school's id, so that the first of them to create the
// document leaves it marked with its school (the security rules require it).
cloud::ValueMap aboutFields(const QString &schoolId, const QString &text, const QList<PhotoEntry> &photos,
                            const cloud::Timestamp &now);
cloud::ValueMap chatFields(const QString &schoolId, bool lockEnabled, const QTime &disableTime,
                           const QTime &enableTime, const cloud::Timestamp &now);

} // namespace orvella::features::admin::settings
