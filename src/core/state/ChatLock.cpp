#include "ChatLock.h"

#include "CoreTexts.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"

#include <QRegularExpression>
#include <QTime>
#include <optional>
#include <stdexcept>

namespace orvella::core {

namespace {

namespace field = model::field;

// A present time field, or none when it is absent or null. Anything else that is not "HH:mm"
// throws, for the caller to log.
std::optional<QTime> readTime(const cloud::ValueMap &settings, const QString &name)
{
    const auto found = settings.constFind(name);
    if (found == settings.constEnd() || found->isNull())
        return std::nullopt;
    if (!found->isString())
        throw std::invalid_argument(
            QString(name + QStringLiteral(" is not a text: ") + found->debugString()).toStdString());
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QString text = found->toString();
    const QRegularExpressionMatch match = pattern.match(text);
    const QTime time =
        match.hasMatch() ? QTime(match.captured(1).toInt(), match.captured(2).toInt()) : QTime();
    if (!time.isValid())
        throw std::invalid_argument(QString(QStringLiteral("Invalid time for ") + name +
                                            QStringLiteral(": \"") + text + QStringLiteral("\""))
                                        .toStdString());
    return time;
}

} // namespace

ChatLockState evaluateChatLock(const cloud::ValueMap &settings, const QDateTime &nowLocal,
                               const AppLocalizations &l10n)
{
    if (settings.value(field::isScheduledChatLockEnabled) != cloud::Value(true))
        return {};
    try {
        const std::optional<QTime> disableTime = readTime(settings, field::chatDisableTime);
        const std::optional<QTime> enableTime = readTime(settings, field::chatEnableTime);
        if (!disableTime || !enableTime)
            return {};

        // Times of day compare like today's instants, and stay well defined on a day whose clock
        // skips an hour. A lock that spans midnight ends tomorrow; only its time of day is shown.
        const QTime now = nowLocal.time();
        const bool locked = *disableTime > *enableTime ? (now > *disableTime || now < *enableTime)
                                                       : (now > *disableTime && now < *enableTime);
        if (!locked)
            return {};
        const QString until = l10n.formattingLocale().toString(*enableTime, QLocale::ShortFormat);
        return {true, l10n.text(texts::chatLockedUntil).arg(until)};
    } catch (const std::exception &error) {
        log::line(QStringLiteral("Error parsing lock times in UserProvider: ") +
                  QString::fromUtf8(error.what()));
        return {};
    }
}

} // namespace orvella::core
