#include "CollectionNames.h"

#include "CommandError.h"
#include "cloud/CloudError.h"
#include "core/model/DataModel.h"
#include "core/tasks/LocalTaskProcessor.h"

#include <QHash>
#include <QStringList>

namespace orvella::tools {

namespace {

namespace c = model::collection;

// Parent collection of each subcollection; top-level collections map to an empty parent.
const QHash<QString, QString> &placement()
{
    static const QHash<QString, QString> places = [] {
        QHash<QString, QString> p;
        for (const QString &name :
             {c::users, c::schools, c::students, c::classes, c::subjects, c::schoolSettings, c::galleries,
              c::classVideos, c::chatRooms, c::announcements, c::homework})
            p.insert(name, QString());
        for (const QString &name : core::LocalTaskProcessor::taskCollections())
            p.insert(name, QString());
        p.insert(c::notifications, c::users);
        p.insert(c::linkedStudents, c::users);
        p.insert(c::paymentPlans, c::schools);
        p.insert(c::paymentOverrides, c::students);
        p.insert(c::transactions, c::students);
        p.insert(c::media, c::galleries);
        p.insert(c::messages, c::chatRooms);
        return p;
    }();
    return places;
}

template <typename Parse> auto parsePath(const QString &text, Parse parse)
{
    try {
        return parse(text);
    } catch (const cloud::CloudError &error) {
        throw CommandError::usage(QStringLiteral("Invalid path \"%1\": %2").arg(text, error.message()));
    }
}

} // namespace

void CollectionNames::check(const cloud::CollectionPath &path)
{
    const QStringList &segments = path.segments();
    for (qsizetype i = 0; i < segments.size(); i += 2) {
        const QString parent = i == 0 ? QString() : segments.at(i - 2);
        const auto it = placement().constFind(segments.at(i));
        if (it == placement().cend() || *it != parent) {
            const QString where = parent.isEmpty() ? QStringLiteral("at the top level")
                                                   : QStringLiteral("under \"%1\"").arg(parent);
            throw CommandError::usage(QStringLiteral("Unknown collection \"%1\" %2 (in \"%3\").")
                                          .arg(segments.at(i), where, path.toString()));
        }
    }
}

cloud::CollectionPath CollectionNames::collection(const QString &path)
{
    const auto parsed = parsePath(path, [](const QString &t) { return cloud::CollectionPath::parse(t); });
    check(parsed);
    return parsed;
}

cloud::DocumentPath CollectionNames::document(const QString &path)
{
    const auto parsed = parsePath(path, [](const QString &t) { return cloud::DocumentPath::parse(t); });
    check(parsed.parent());
    return parsed;
}

} // namespace orvella::tools
