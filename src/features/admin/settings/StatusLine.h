#pragma once

#include "core/l10n/LocalizedText.h"

#include <QLabel>
#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::admin::settings {

// The result line of a section: bold, centred, faded in when set and out when cleared. Its colour
// says whether the step succeeded, whatever the words of the language; its text follows the
// language.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    enum class Kind { Success, Failure };

    StatusLine(ui::TextBinder &texts, QWidget *parent = nullptr);

    // `text` with its %1 filled by `detail`, or by `number` formatted for the language.
    void set(Kind kind, const core::LocalizedText &text, const QString &detail = {});
    void setNumber(Kind kind, const core::LocalizedText &text, qint64 number);
    void clear();

    bool isSet() const { return m_status.has_value(); }
    bool isFailure() const { return m_status && m_status->kind == Kind::Failure; }

private:
    struct Status {
        Kind kind;
        const core::LocalizedText *text;
        QString detail;
        std::optional<qint64> number;
    };
    void draw();
    void fade(bool in);

    ui::TextBinder &m_texts;
    std::optional<Status> m_status;
    QGraphicsOpacityEffect *m_opacity;
    QPropertyAnimation *m_fade;
};

} // namespace orvella::features::admin::settings
