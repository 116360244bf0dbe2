/*
 * Shows one result message at a time and keeps its kind, text and fill-in value in m_status, so
 * that draw() can rebuild words and colour when the language changes. Setting a message stores it,
 * draws it and fades it in. Clearing empties m_status at once but leaves the old words on screen
 * until the fade-out has ended.
 */
#include "StatusLine.h"

#include "core/l10n/LocaleProvider.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace orvella::features::admin::settings {

namespace {

constexpr int fadeTime = 300;
// Dark green, as the section's success texts are drawn.
constexpr QColor darkGreen{0x1B, 0x5E, 0x20};

} // namespace

StatusLine::StatusLine(ui::TextBinder &texts, QWidget *parent)
    : QLabel(parent), m_texts(texts), m_opacity(new QGraphicsOpacityEffect(this)),
      m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    m_fade->setDuration(fadeTime);
    // stop() does not emit finished, so a message set during a fade-out is not wiped. The base
    // class is named because this class hides its clear().
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (!m_status)
            QLabel::clear();
    });
    m_texts.onChange([this] { draw(); });
}

void StatusLine::set(Kind kind, const core::LocalizedText &text, const QString &detail)
{
    // The text is kept by address, so it must outlive the message.
    m_status = Status{kind, &text, detail, std::nullopt};
    draw();
    fade(true);
}

void StatusLine::setNumber(Kind kind, const core::LocalizedText &text, qint64 number)
{
    m_status = Status{kind, &text, QString(), number};
    draw();
    fade(true);
}

void StatusLine::clear()
{
    if (!m_status)
        return;
    m_status.reset();
    fade(false);
}

void StatusLine::draw()
{
    if (!m_status)
        return;
    QString text = m_texts.text(*m_status->text);
    if (m_status->number)
        text = text.arg(m_texts.locale().localizations().formattingLocale().toString(*m_status->number));
    else if (text.contains(QStringLiteral("%1")))
        text = text.arg(m_status->detail);
    setText(text);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_status->kind == Kind::Failure ? ui::Theme::error : darkGreen);
    setPalette(palette);
}

void StatusLine::fade(bool in)
{
    m_fade->stop();
    // Starting from the current opacity avoids a jump: a line set again at 0.5 rises from 0.5 to
    // 1.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(in ? 1.0 : 0.0);
    m_fade->start();
}

} // namespace orvella::features::admin::settings
