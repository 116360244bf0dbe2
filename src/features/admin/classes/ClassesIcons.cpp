/*
 * Turns small SVG line drawings into icons. The paths for a name are wrapped in a common SVG
 * frame, the colour placeholder is replaced, and the result is rendered at several sizes for the
 * normal and the disabled state.
 */
#include "ClassesIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace orvella::features::admin::classes {

namespace {

QByteArray source(ClassesIcon name)
{
    // Stays empty for a value outside the enum, which yields a valid but blank drawing.
    const char *paths = "";
    switch (name) {
    case ClassesIcon::Add:
        paths = R"(<path d="M12 5v14"/><path d="M5 12h14"/>)";
        break;
    case ClassesIcon::Edit:
        paths = R"(<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13.5 6.5l4 4"/>)";
        break;
    case ClassesIcon::Sync:
        paths = R"(<path d="M20 11a8 8 0 0 0-14.5-4.5L4 8"/><path d="M4 4v4h4"/>)"
                R"(<path d="M4 13a8 8 0 0 0 14.5 4.5L20 16"/><path d="M20 20v-4h-4"/>)";
        break;
    case ClassesIcon::Assign:
        paths = R"(<path d="M4 6l1.5 1.5L8 5"/><path d="M11 6h9"/><path d="M4 12l1.5 1.5L8 11"/>)"
                R"(<path d="M11 12h9"/><path d="M4 18l1.5 1.5L8 17"/><path d="M11 18h9"/>)";
        break;
    case ClassesIcon::Subject:
        paths = R"(<path d="M12 6c-2-1.5-5-2-8-1.5v14c3-.5 6 0 8 1.5 2-1.5 5-2 8-1.5v-14c-3-.5-6 0-8 1.5z"/>)"
                R"(<path d="M12 6v14"/>)";
        break;
    }
    return QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" )"
                             R"(height="24"><g fill="none" stroke="currentColor" stroke-width="2" )"
                             R"(stroke-linecap="round" stroke-linejoin="round">)") +
           QByteArray(paths) + QByteArrayLiteral("</g></svg>");
}

void addPixmaps(QIcon &icon, ClassesIcon name, const QColor &colour, QIcon::Mode mode)
{
    QByteArray svg = source(name);
    // The colour is put in as text before parsing; pure red becomes #ff0000. This form carries no
    // alpha, so a translucent colour is drawn opaque.
    svg.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // Each size is rendered from the vector source, so the icon need not scale one bitmap.
    for (const int size : {16, 20, 24, 32, 40, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // Painting must end before the pixmap is handed over.
        painter.end();
        icon.addPixmap(pixmap, mode);
    }
}

} // namespace

QIcon classesIcon(ClassesIcon name, const QColor &colour)
{
    QIcon icon;
    addPixmaps(icon, name, colour, QIcon::Normal);
    // Disabled icons ignore the colour asked for.
    addPixmaps(icon, name, ui::Theme::disabled, QIcon::Disabled);
    return icon;
}

} // namespace orvella::features::admin::classes
