/*
 * Turns an icon name, a colour and a layout direction into a QIcon by tinting an SVG from the
 * resources and drawing it at a fixed set of sizes. One table ties each name to its file and to
 * whether it is mirrored; the path, the list of names and the direction test all read from it.
 * Icons::icon() looks in a process-wide cache first and renders only on a miss. That cache has no
 * lock and holds pixmaps, so calls belong on the GUI thread.
 */
#include "Icons.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <array>

// Resources compiled into a static library are dropped by the linker unless something refers to
// their initialiser; this must live outside any namespace.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace orvella::ui {

namespace {

struct Entry {
    IconName name;
    const char *file;
    bool directional = false; // drawn for left-to-right; mirrored for right-to-left
};

// A new IconName needs a row here. Without one the code still compiles, but the icon is drawn from
// error.svg, is never mirrored and is absent from Icons::all(), which returns the names in this
// order.
constexpr std::array entries{
    Entry{IconName::Dashboard, "dashboard"},
    Entry{IconName::DashboardFilled, "dashboard-filled"},
    Entry{IconName::Class, "class"},
    Entry{IconName::ClassFilled, "class-filled"},
    Entry{IconName::People, "people"},
    Entry{IconName::PeopleFilled, "people-filled"},
    Entry{IconName::School, "school"},
    Entry{IconName::SchoolFilled, "school-filled"},
    Entry{IconName::Payment, "payment"},
    Entry{IconName::PaymentFilled, "payment-filled"},
    Entry{IconName::Settings, "settings"},
    Entry{IconName::SettingsFilled, "settings-filled"},
    Entry{IconName::Calendar, "calendar"},
    Entry{IconName::CalendarFilled, "calendar-filled"},
    Entry{IconName::Print, "print"},
    Entry{IconName::PrintFilled, "print-filled"},
    Entry{IconName::Mail, "mail"},
    Entry{IconName::Lock, "lock"},
    Entry{IconName::Eye, "eye"},
    Entry{IconName::EyeOff, "eye-off"},
    Entry{IconName::SignOut, "sign-out", true},
    Entry{IconName::Clock, "clock"},
    Entry{IconName::Error, "error"},
    Entry{IconName::Student, "student"},
    Entry{IconName::Teacher, "teacher"},
    Entry{IconName::Parents, "parents"},
    Entry{IconName::Archive, "archive"},
    Entry{IconName::LinkOff, "link-off"},
    Entry{IconName::Admin, "admin"},
    Entry{IconName::Mode, "mode"},
    Entry{IconName::Success, "success"},
    Entry{IconName::Information, "info"},
    Entry{IconName::Delete, "delete"},
    Entry{IconName::Close, "close"},
    Entry{IconName::Language, "language"},
    Entry{IconName::Add, "add"},
    Entry{IconName::Edit, "edit"},
    Entry{IconName::Copy, "copy"},
    Entry{IconName::Key, "key"},
    Entry{IconName::Unarchive, "unarchive"},
    Entry{IconName::Person, "person"},
    Entry{IconName::Sync, "sync"},
    Entry{IconName::Subject, "subject"},
    Entry{IconName::DeleteForever, "delete-forever"},
    Entry{IconName::ResetPassword, "reset-password"},
    Entry{IconName::Assign, "assign"},
    Entry{IconName::Moderator, "moderator"},
    Entry{IconName::More, "more"},
    Entry{IconName::Back, "back", true},
    Entry{IconName::Search, "search"},
};

const Entry *entryOf(IconName name)
{
    for (const Entry &entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

const char *fileOf(IconName name)
{
    const Entry *entry = entryOf(name);
    return entry ? entry->file : "error";
}

// Gives a null icon when the resource cannot be opened or the SVG does not parse. Icons::icon()
// caches that result like any other, so a failed icon is not tried again.
QIcon render(IconName name, const QColor &colour, bool mirrored)
{
    // The comma expression runs the initialiser and yields true, so the static makes it happen
    // once, on the first render and before the file below is opened.
    static const bool resourcesReady = (initIconResources(), true);
    Q_UNUSED(resourcesReady);
    QFile file(Icons::resourcePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    // HexRgb leaves the alpha out, so the SVG is tinted opaque and the transparency comes from the
    // painter's opacity below: an alpha of 128 out of 255 draws at about 0.5.
    svg.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QIcon icon;
    // Pixmaps at the sizes the pages use, at twice the density too, so scaling stays crisp.
    for (const int size : {16, 20, 24, 28, 32, 40, 48, 64, 80, 96, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setOpacity(colour.alphaF());
        renderer.render(&painter);
        // Painting has to end before the pixmap is converted or copied into the icon.
        painter.end();
        // Flipped after drawing, so both directions have exactly the same pixels.
        icon.addPixmap(mirrored ? QPixmap::fromImage(pixmap.toImage().mirrored(true, false)) : pixmap);
    }
    return icon;
}

} // namespace

QString Icons::resourcePath(IconName name)
{
    return QStringLiteral(":/icons/") + QLatin1StringView(fileOf(name)) + QStringLiteral(".svg");
}

QList<IconName> Icons::all()
{
    QList<IconName> names;
    for (const Entry &entry : entries)
        names.append(entry.name);
    return names;
}

bool Icons::isDirectional(IconName name)
{
    const Entry *entry = entryOf(name);
    return entry && entry->directional;
}

QIcon Icons::icon(IconName name, const QColor &colour, Qt::LayoutDirection direction)
{
    // Pixmaps must go before the application object does.
    static QHash<QPair<int, QRgb>, QIcon> cache;
    static const bool cleanupRegistered = (qAddPostRoutine([] { cache.clear(); }), true);
    Q_UNUSED(cleanupRegistered);
    // An icon that is not directional counts as unmirrored even in a right-to-left layout, so both
    // directions share one cache entry.
    const bool mirrored = direction == Qt::RightToLeft && isDirectional(name);
    // Doubling the name's value frees the lowest bit for the mirrored flag: value 3 gives 6 plain
    // and 7 mirrored, so no two pairs collide. rgba() includes the alpha, so the same tint at
    // another opacity is a separate entry.
    const auto key = qMakePair(static_cast<int>(name) * 2 + (mirrored ? 1 : 0), colour.rgba());
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QIcon icon = render(name, colour, mirrored);
    cache.insert(key, icon);
    return icon;
}

} // namespace orvella::ui
