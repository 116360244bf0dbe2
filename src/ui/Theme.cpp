/*
 * Turns the colour constants of Theme into the look of the whole application. applyTheme() sets
 * the style, then the palette, then a style sheet whose rules pick widgets by class and by dynamic
 * properties such as variant, tone and textRole. setTextRole() changes one of those properties on
 * a living widget. registerFonts() works apart from these and replaces the application's default
 * font, so it needs the application object to exist.
 */
#include "Theme.h"

#include "core/log/Log.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace orvella::ui {

namespace {

// Gives "#rrggbb" without the alpha channel: Theme::primary becomes "#81c784".
QString hex(const QColor &colour)
{
    return colour.name(QColor::HexRgb);
}

QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, Theme::pageBackground);
    palette.setColor(QPalette::WindowText, Theme::onSurface);
    palette.setColor(QPalette::Base, Theme::surface);
    palette.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    palette.setColor(QPalette::Text, Theme::onSurface);
    palette.setColor(QPalette::PlaceholderText, Theme::disabled);
    palette.setColor(QPalette::Button, Theme::surface);
    palette.setColor(QPalette::ButtonText, Theme::onSurface);
    palette.setColor(QPalette::BrightText, Theme::error);
    palette.setColor(QPalette::Highlight, Theme::primary);
    palette.setColor(QPalette::HighlightedText, Theme::onPrimary);
    palette.setColor(QPalette::Link, Theme::success);
    palette.setColor(QPalette::ToolTipBase, Theme::onSurface);
    palette.setColor(QPalette::ToolTipText, Theme::surface);
    palette.setColor(QPalette::Light, Theme::surface);
    palette.setColor(QPalette::Midlight, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Mid, Theme::outlineStrong);
    palette.setColor(QPalette::Dark, Theme::onSurfaceVariant);
    // Alpha 60 of 255 keeps the shadow mostly transparent.
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0, 60));
    // setColor() without a group writes the active, inactive and disabled groups alike. The
    // disabled text colours therefore come after the lines above, which would otherwise overwrite
    // them.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, Theme::disabled);
    return palette;
}

} // namespace

// The first arg() call fills %1 to %9 in the order of its arguments (%1 surface, %9 error) and
// leaves %10, which the second call fills with success. A new colour therefore needs the next
// number and a place at the end. In selectors "--" stands for "::" of a C++ namespace. A variant
// rule and QPushButton:hover or :disabled weigh the same, so the later one wins: filled variants
// keep their colour under the mouse, and each needs a :disabled rule of its own to look disabled.
QString Theme::styleSheet()
{
    // The message bar, the rail, the segmented toggle and the shimmer paint themselves: style
    // sheet edges and corners are physical (left/right) and would not mirror for right-to-left
    // languages, and their colours carry meaning that must not depend on a sheet being loaded.
    return QStringLiteral(R"(
orvella--ui--Card {
    background: %1; border: 1px solid %2; border-radius: 12px;
}
orvella--ui--Chip {
    background: %1; border: 1px solid %3; border-radius: 16px;
}
orvella--ui--Chip[selected="true"] {
    background: %4; border-color: %5;
}
orvella--ui--Card[tone="paid"] { background: #E8F5E9; border-color: #A5D6A7; }
orvella--ui--Card[tone="overdue"] { background: #FFEBEE; border-color: #EF9A9A; }
orvella--ui--Chip[tone="paid"] { background: #388E3C; border-color: #388E3C; }
orvella--ui--Chip[tone="overdue"] { background: #D32F2F; border-color: #D32F2F; }
orvella--ui--Chip[tone="paid"] QLabel, orvella--ui--Chip[tone="overdue"] QLabel { color: #FFFFFF; }
orvella--ui--Chip QLabel, orvella--ui--Card QLabel {
    background: transparent; border: none;
}
orvella--ui--Chip QToolButton {
    background: transparent; border: none; padding: 0px;
}
QPushButton {
    min-height: 32px; padding: 2px 16px; border-radius: 18px;
    border: 1px solid %3; background: %1; color: %6;
}
QPushButton:hover { background: #F1F8F1; }
QPushButton:pressed { background: %4; }
QPushButton:disabled { color: %7; border-color: %2; background: #F5F5F5; }
QPushButton[variant="primary"] { background: %5; border-color: %5; color: %8; }
QPushButton[variant="primary"]:disabled { background: %2; border-color: %2; color: %7; }
QPushButton[variant="destructive"] { background: %9; border-color: %9; color: #FFFFFF; }
QPushButton[variant="destructive"]:disabled { background: %2; border-color: %2; color: %7; }
QPushButton[variant="warning"] { background: #F57C00; border-color: #F57C00; color: #FFFFFF; }
QPushButton[variant="warning"]:disabled { background: %2; border-color: %2; color: %7; }
QPushButton[variant="amber"] { background: #FFB300; border-color: #FFB300; color: #212121; }
QPushButton[variant="amber"]:disabled { background: %2; border-color: %2; color: %7; }
QPushButton[variant="text"] { background: transparent; border: none; color: %10; }
QPushButton[variant="text"]:disabled { color: %7; }
QPushButton[variant="destructiveText"] { background: transparent; border: none; color: %9; }
QPushButton[variant="destructiveText"]:disabled { background: transparent; color: %7; }
orvella--ui--MessageBar QLabel { color: #FFFFFF; background: transparent; }
orvella--ui--FloatingActionButton { min-height: 48px; padding: 4px 20px; border-radius: 24px; }
QLabel[textRole="title"] { font-size: 20px; font-weight: bold; }
QLabel[textRole="heading"] { font-size: 16px; font-weight: bold; }
QLabel[textRole="error"] { color: %9; }
QLabel[textRole="muted"] { color: #757575; }
QLabel[textRole="warning"] { color: #E65100; }
QLabel[textRole="success"] { color: %10; }
QLabel[textRole="code"] { font-size: 16px; font-weight: bold; }
)")
        .arg(hex(surface), hex(outline), hex(outlineStrong), hex(primaryContainer), hex(primary),
             hex(onSurface), hex(disabled), hex(onPrimary), hex(error))
        .arg(hex(success));
}

void Theme::setTextRole(QWidget *label, const char *role)
{
    // Changing a property does not make the style match the sheet's selectors again. Unpolishing
    // and polishing does, so a role can also change after the label has been shown. A role without
    // a rule in the sheet leaves the label in its default look.
    label->setProperty("textRole", QString::fromLatin1(role));
    label->style()->unpolish(label);
    label->style()->polish(label);
}

void Theme::applyTheme(QApplication &application)
{
    // create() returns null when the style is not available, and the current style then stays.
    // setStyle() takes ownership of the new one.
    if (QStyle *const fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(lightPalette());
    application.setStyleSheet(styleSheet());
}

bool Theme::registerFonts()
{
    // addApplicationFont() returns -1 on failure, otherwise an id from 0 upwards, hence the
    // comparisons with 0.
    const int regular =
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoNaskhArabic-Regular.ttf"));
    const int bold = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoNaskhArabic-Bold.ttf"));
    // Without the regular face the default font stays as it was, even if the bold one was loaded.
    if (regular < 0) {
        core::log::line(QStringLiteral("Theme: Arabic-script font not found among the resources"));
        return false;
    }
    // The family name is read from the loaded font, because setFamilies() must match it exactly;
    // the constant serves only if the list is empty.
    const QString arabic = QFontDatabase::applicationFontFamilies(regular).value(0, arabicFontFamily());
    QFont font = QGuiApplication::font();
    const QString platform = font.family();
    // Qt falls back family by family for missing glyphs. Behind a platform family without Arabic
    // the Naskh face keeps Latin metrics untouched; a platform family with Arabic glyphs of its own
    // (DejaVu Sans) would shadow it, so then it has to come first.
    const bool platformHasArabic =
        QFontDatabase::writingSystems(platform).contains(QFontDatabase::Arabic) && platform != arabic;
    font.setFamilies(platformHasArabic ? QStringList{arabic, platform} : QStringList{platform, arabic});
    QGuiApplication::setFont(font);
    // A missing bold face still gives false, although the regular face is already part of the
    // default font by now.
    return bold >= 0;
}

} // namespace orvella::ui
