#pragma once

#include "MessageKind.h"

#include <QColor>
#include <QString>

class QApplication;
class QWidget;

namespace orvella::ui {

// The application's one light theme: its colours, the palette and style sheet built on them, and
// the fonts that Arabic-script pages need.
class Theme {
public:
    static constexpr QColor primary{0x81, 0xC7, 0x84};
    static constexpr QColor primaryContainer{0xC8, 0xE6, 0xC9};
    static constexpr QColor onPrimary{0x1B, 0x3A, 0x1D};
    static constexpr QColor error{0xD3, 0x2F, 0x2F};
    static constexpr QColor pageBackground{0xFA, 0xFA, 0xFA};
    static constexpr QColor surface{0xFF, 0xFF, 0xFF};
    static constexpr QColor onSurface{0x21, 0x21, 0x21};
    static constexpr QColor onSurfaceVariant{0x61, 0x61, 0x61};
    static constexpr QColor outline{0xE0, 0xE0, 0xE0};
    static constexpr QColor outlineStrong{0xBD, 0xBD, 0xBD};
    static constexpr QColor disabled{0x9E, 0x9E, 0x9E};

    static constexpr QColor success{0x38, 0x8E, 0x3C};
    static constexpr QColor failure{0xD3, 0x2F, 0x2F};
    static constexpr QColor removal{0xF5, 0x7C, 0x00};
    static constexpr QColor information{0x19, 0x76, 0xD2};

    static constexpr QColor shimmerBase{0xE0, 0xE0, 0xE0};
    static constexpr QColor shimmerHighlight{0xF5, 0xF5, 0xF5};

    static constexpr QColor messageColour(MessageKind kind)
    {
        switch (kind) {
        case MessageKind::Success:
            return success;
        case MessageKind::Failure:
            return failure;
        case MessageKind::Removal:
            return removal;
        case MessageKind::Information:
            return information;
        }
        return information;
    }

    // Type styles are roles of the style sheet, chosen by a property:
    // label->setProperty("textRole", "title" | "heading" | "error" | "muted" | "warning" | "success" |
    // "code").
    static void setTextRole(QWidget *label, const char *role);

    // Fusion style, the light palette and the application style sheet.
    static void applyTheme(QApplication &application);
    static QString styleSheet();

    // Registers Noto Naskh Arabic (regular and bold) from the application resources and makes
    // Arabic-script text use it. False when the fonts are not among the resources.
    static bool registerFonts();
    static QString arabicFontFamily() { return QStringLiteral("Noto Naskh Arabic"); }
};

} // namespace orvella::ui
