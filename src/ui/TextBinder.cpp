/*
 * Keeps widget texts in step with the current language. The bind functions hand bindSetter() a
 * setter, which is run at once and stored with the address of its text; onChange() does the same
 * with whole drawing functions. The provider's localeChanged signal leads to apply(), which
 * replays the bound texts first and the drawing functions after them.
 */
#include "TextBinder.h"

#include "core/l10n/LocaleProvider.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace orvella::ui {

TextBinder::TextBinder(core::LocaleProvider &locale, QObject *owner) : QObject(owner), m_locale(&locale)
{
    connect(&locale, &core::LocaleProvider::localeChanged, this, &TextBinder::apply);
}

QString TextBinder::text(const core::LocalizedText &text) const
{
    return m_locale->text(text);
}

QString TextBinder::isolate(const QString &value) const
{
    return m_locale->localizations().isolate(value);
}

// The text is kept by address, not copied, so it must live as long as its binding.
void TextBinder::bindSetter(QWidget *widget, const core::LocalizedText &text,
                            std::function<void(const QString &)> set)
{
    // Each bind function has a lambda type of its own, so the widget and target_type() together
    // identify one property: a label's text and its tooltip stay two bindings. The stored setter
    // can remain, since it captures the same widget.
    for (Binding &binding : m_bindings) {
        // Binding the same widget's same property again replaces the text (a state change).
        if (binding.widget == widget && binding.set.target_type() == set.target_type()) {
            binding.text = &text;
            binding.set(this->text(text));
            return;
        }
    }
    set(this->text(text));
    m_bindings.append({widget, &text, std::move(set)});
}

void TextBinder::bind(QLabel *label, const core::LocalizedText &text)
{
    bindSetter(label, text, [label](const QString &value) { label->setText(value); });
}

void TextBinder::bind(QAbstractButton *button, const core::LocalizedText &text)
{
    // A button takes "&" as the mark of its shortcut key; the text shows it as written.
    bindSetter(button, text, [button](const QString &value) {
        button->setText(QString(value).replace(u'&', QStringLiteral("&&")));
    });
}

void TextBinder::bindPlaceholder(QLineEdit *edit, const core::LocalizedText &text)
{
    bindSetter(edit, text, [edit](const QString &value) { edit->setPlaceholderText(value); });
}

void TextBinder::bindToolTip(QWidget *widget, const core::LocalizedText &text)
{
    bindSetter(widget, text, [widget](const QString &value) { widget->setToolTip(value); });
}

void TextBinder::bindWindowTitle(QWidget *window, const core::LocalizedText &text)
{
    bindSetter(window, text, [window](const QString &value) { window->setWindowTitle(value); });
}

void TextBinder::onChange(std::function<void()> draw)
{
    draw();
    m_drawers.append(std::move(draw));
}

void TextBinder::apply()
{
    for (const Binding &binding : std::as_const(m_bindings)) {
        // The setter holds a raw pointer, so the QPointer decides whether it may run. Entries of
        // destroyed widgets stay in the list and are passed over.
        if (binding.widget)
            binding.set(text(*binding.text));
    }
    for (const auto &draw : std::as_const(m_drawers))
        draw();
}

} // namespace orvella::ui
