#include "LanguagePicker.h"

#include "Theme.h"
#include "core/l10n/LocaleProvider.h"

#include <QSignalBlocker>

namespace orvella::ui {

LanguagePicker::LanguagePicker(core::LocaleProvider &localeProvider, QWidget *parent)
    : QComboBox(parent), m_localeProvider(&localeProvider)
{
    // Each language under its own name, so that anyone can find theirs whatever is shown now.
    addItem(QStringLiteral("English"), QStringLiteral("en"));
    addItem(QStringLiteral("العربية"), QStringLiteral("ar"));
    addItem(QStringLiteral("کوردی"), QStringLiteral("ku"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);

    QColor tint = Theme::primary;
    tint.setAlphaF(0.15f);
    setStyleSheet(QStringLiteral("QComboBox { background-color: %1; border: none; border-radius: 8px;"
                                 " padding: 4px 10px; }")
                      .arg(tint.name(QColor::HexArgb)));

    showCurrent();
    connect(m_localeProvider, &core::LocaleProvider::localeChanged, this, &LanguagePicker::showCurrent);
    // `activated` only comes from the user, so showing a change made elsewhere does not echo back.
    connect(this, &QComboBox::activated, this,
            [this](int index) { m_localeProvider->setLocale(itemData(index).toString()); });
}

void LanguagePicker::showCurrent()
{
    const QSignalBlocker blocker(this);
    const QString current = m_localeProvider->localizations().localeName().section(u'_', 0, 0);
    setCurrentIndex(findData(current));
}

} // namespace orvella::ui
