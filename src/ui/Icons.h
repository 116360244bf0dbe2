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
    Add,
    Edit,
    Copy,
    Key,
    Unarchive,
    Person,
    Sync,
    Subject,
    DeleteForever,
    ResetPassword,
    Assign,
    Moderator,
    More,
    Back,
    Search,
};

// The application's own line icons, drawn in one colour. Sources are single-colour SVGs in the
// resources; they are tinted here, so one file serves every state and background.
class Icons {
public:
    // Icons that point somewhere (sign-out, arrows) are drawn mirrored for a right-to-left
    // `direction`; pass the layoutDirection() of the widget that shows them, and ask again when
    // it changes. Every other icon is the same in both directions.
    static QIcon icon(IconName name, const QColor &colour = Theme::onSurface,
                      Qt::LayoutDirection direction = Qt::LeftToRight);
    static bool isDirectional(IconName name);
    // ":/icons/<name>.svg"
    static QString resourcePath(IconName name);
    static QList<IconName> all();
};

} // namespace orvella::ui
