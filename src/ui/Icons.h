#pragma once

#include "Theme.h"

#include <QColor>
#include <QIcon>
#include <QString>

namespace orvella::ui {

enum class IconName {
    Dashboard,
    DashboardFilled,
    Class,
    ClassFilled,
    People,
    PeopleFilled,
    School,
    SchoolFilled,
    Payment,
    PaymentFilled,
    Settings,
    SettingsFilled,
    Calendar,
    CalendarFilled,
    Print,
    PrintFilled,
    Mail,
    Lock,
    Eye,
    EyeOff,
    SignOut,
    Clock,
    Error,
    Student,
    Teacher,
    Parents,
    Archive,
    LinkOff,
    Admin,
    Mode,
    Success,
    Information,
    Delete,
    Close,
    Language,
};

// The application's own line icons, drawn in one colour. Sources are single-colour SVGs in the
// resources; they are tinted here, so one file serves every state and background.
class Icons {
public:
    static QIcon icon(IconName name, const QColor &colour = Theme::onSurface);
    // ":/icons/<name>.svg"
    static QString resourcePath(IconName name);
    static QList<IconName> all();
};

} // namespace orvella::ui
