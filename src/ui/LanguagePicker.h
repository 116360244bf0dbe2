#pragma once

#include <QComboBox>

namespace orvella::core {
class LocaleProvider;
}

namespace orvella::ui {

// The language drop-down: each language under its own name ("English", "العربية", "کوردی"), on a
// lightly tinted background. Shows the provider's language and follows its changes; choosing an
// entry sets it.
class LanguagePicker : public QComboBox {
    Q_OBJECT
public:
    // `localeProvider` must outlive the picker.
    explicit LanguagePicker(core::LocaleProvider &localeProvider, QWidget *parent = nullptr);

private:
    void showCurrent();

    core::LocaleProvider *m_localeProvider;
};

} // namespace orvella::ui
