#pragma once

#include "core/l10n/LocalizedText.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

namespace orvella::core {
class LocaleProvider;
}

namespace orvella::ui {

// The one way a page keeps its texts in the current language: static texts are bound once to the
// widget that shows them, texts that depend on the page's state are drawn by a function registered
// with onChange(). Both run again on every language change; nothing else needs to listen to it.
class TextBinder : public QObject {
    Q_OBJECT
public:
    // `locale` must outlive the binder; the binder is a child of `owner`.
    TextBinder(core::LocaleProvider &locale, QObject *owner);

    // The text in the current language.
    QString text(const core::LocalizedText &text) const;
    QString operator()(const core::LocalizedText &text) const { return this->text(text); }
    core::LocaleProvider &locale() const { return *m_locale; }
    // `value` ready to be set into a sentence of the current language (see AppLocalizations).
    QString isolate(const QString &value) const;

    void bind(QLabel *label, const core::LocalizedText &text);
    void bind(QAbstractButton *button, const core::LocalizedText &text);
    void bindPlaceholder(QLineEdit *edit, const core::LocalizedText &text);
    void bindToolTip(QWidget *widget, const core::LocalizedText &text);
    void bindWindowTitle(QWidget *window, const core::LocalizedText &text);
    // Runs `draw` now and after every language change.
    void onChange(std::function<void()> draw);

private:
    void bindSetter(QWidget *widget, const core::LocalizedText &text,
                    std::function<void(const QString &)> set);
    void apply();

    struct Binding {
        QPointer<QWidget> widget;
        const core::LocalizedText *text;
        std::function<void(const QString &)> set;
    };
    core::LocaleProvider *m_locale;
    QList<Binding> m_bindings;
    QList<std::function<void()>> m_drawers;
};

} // namespace orvella::ui
