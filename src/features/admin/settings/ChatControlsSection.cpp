/*
 * Edits the school's daily chat lock: a switch and two times of day, kept in three fields that the
 * widgets only mirror. Loading, picking a time and flipping the switch change the fields, and
 * redraw() copies them to the screen. Both the switch and the save button end in save(), which
 * writes all three fields together, so flipping the switch also stores times picked earlier. Edit
 * mode and the session's canWrite() decide whether a save may start.
 */
#include "ChatControlsSection.h"

#include "SchoolSettings.h"
#include "SectionHeading.h"
#include "SettingsSession.h"
#include "SettingsTexts.h"
#include "StatusLine.h"
#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "features/admin/EditModeProvider.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"
#include "ui/TimePicker.h"
#include "ui/ToggleSwitch.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvella::features::admin::settings {

// The two times start at the defaults, so the rows have something to show until setLoaded() brings
// the stored ones. The change handler is registered after build() because redraw() uses the
// widgets created there.
ChatControlsSection::ChatControlsSection(AdminScope &scope, SettingsSession &session, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_session(session),
      m_texts(new ui::TextBinder(*scope.app.localeProvider, this)),
      m_disableTime(SchoolSettings::defaultDisableTime()), m_enableTime(SchoolSettings::defaultEnableTime())
{
    setObjectName(QStringLiteral("chatControlsSection"));
    build();
    m_texts->onChange([this] { redraw(); });
}

ChatControlsSection::~ChatControlsSection() = default;

void ChatControlsSection::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    addSectionHeading(layout, *m_texts, texts::chatHeading);

    auto *title = new QLabel(this);
    title->setWordWrap(true);
    ui::Theme::setTextRole(title, "heading");
    m_texts->bind(title, texts::enableLock);
    auto *description = new QLabel(this);
    description->setWordWrap(true);
    ui::Theme::setTextRole(description, "muted");
    m_texts->bind(description, texts::enableLockDescription);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(title);
    lines->addWidget(description);
    m_switch = new ui::ToggleSwitch(this);
    m_switch->setObjectName(QStringLiteral("chatLockSwitch"));
    auto *switchRow = new QHBoxLayout;
    switchRow->addLayout(lines, 1);
    switchRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    layout->addLayout(switchRow);

    m_timeBlock = new QWidget(this);
    m_timeBlock->setObjectName(QStringLiteral("chatTimes"));
    auto *blockLayout = new QVBoxLayout(m_timeBlock);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(4);
    // m_timeBlock must already exist, since makeTimeRow() uses it as the row's parent. The call
    // also sets m_disableValue, which it takes by reference.
    m_disableRow = makeTimeRow(texts::disableAt, m_disableValue, Which::Disable);
    m_disableRow->setObjectName(QStringLiteral("disableTimeRow"));
    m_enableRow = makeTimeRow(texts::enableAt, m_enableValue, Which::Enable);
    m_enableRow->setObjectName(QStringLiteral("enableTimeRow"));
    blockLayout->addWidget(m_disableRow);
    blockLayout->addWidget(m_enableRow);
    m_saveButton = new QPushButton(m_timeBlock);
    m_saveButton->setObjectName(QStringLiteral("saveChatButton"));
    m_saveButton->setProperty("variant", QStringLiteral("primary"));
    m_texts->bind(m_saveButton, texts::saveChanges);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 8, 0, 0);
    buttonRow->addWidget(m_saveButton);
    buttonRow->addStretch();
    blockLayout->addLayout(buttonRow);
    // The block takes ownership of the effect. redraw() casts it back to this type without a
    // check, so it must be installed before the first redraw and not be swapped for another kind.
    m_timeBlock->setGraphicsEffect(new QGraphicsOpacityEffect(m_timeBlock));
    layout->addWidget(m_timeBlock);

    m_status = new StatusLine(*m_texts, this);
    m_status->setObjectName(QStringLiteral("chatStatus"));
    layout->addWidget(m_status);

    // clicked comes from the user and not from setChecked(), so redraw() can set the switch
    // without starting a save. By the time it arrives, the switch has already flipped.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool checked) { setLockEnabled(checked); });
    connect(m_saveButton, &QPushButton::clicked, this, &ChatControlsSection::saveChanges);
}

// Returns the row and hands back its value label through the reference; redraw() later writes the
// formatted time into that label. The row kind is captured by the click handler, so both rows
// share pickTime().
QPushButton *ChatControlsSection::makeTimeRow(const core::LocalizedText &label, QLabel *&value, Which which)
{
    // A flat button, so the whole row answers a click and takes the keyboard focus.
    auto *row = new QPushButton(m_timeBlock);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 10px 4px; border: none; "
                       "border-bottom: 1px solid %1; border-radius: 0; background: transparent; }")
            .arg(ui::Theme::outline.name()));
    auto *caption = new QLabel(row);
    caption->setWordWrap(true);
    m_texts->bind(caption, label);
    value = new QLabel(row);
    value->setObjectName(which == Which::Disable ? QStringLiteral("disableTimeValue")
                                                 : QStringLiteral("enableTimeValue"));
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(4, 8, 4, 8);
    rowLayout->addWidget(caption, 1);
    rowLayout->addWidget(value);
    row->setMinimumHeight(44);
    connect(row, &QPushButton::clicked, this, [this, which] { pickTime(which); });
    return row;
}

// Replaces all three fields, including times picked but not yet saved.
void ChatControlsSection::setLoaded(const SchoolSettings &settings)
{
    m_lockEnabled = settings.lockEnabled;
    m_disableTime = settings.disableTime;
    m_enableTime = settings.enableTime;
    redraw();
}

// Can be called at any time after build(), as it only reads state and sets widgets. Edit mode
// alone enables the time block, while the switch and the save button also need canWrite(). With
// edit mode on and writing refused, times can therefore be picked but not saved.
void ChatControlsSection::redraw()
{
    const bool editMode = m_scope.editMode.isEditMode();
    const bool writable = editMode && m_session.canWrite();
    m_switch->setChecked(m_lockEnabled);
    m_switch->setEnabled(writable);
    // The save button sits inside this block, so while the lock is off the switch is the only
    // control that saves.
    m_timeBlock->setVisible(m_lockEnabled);
    m_timeBlock->setEnabled(editMode);
    static_cast<QGraphicsOpacityEffect *>(m_timeBlock->graphicsEffect())->setOpacity(editMode ? 1.0 : 0.5);
    m_saveButton->setEnabled(writable);
    // Follows the app's language settings rather than the system locale: 17:30 reads as 5:30 PM in
    // US English and as 17:30 in German.
    const QLocale locale = m_texts->locale().localizations().formattingLocale();
    m_disableValue->setText(locale.toString(m_disableTime, QLocale::ShortFormat));
    m_enableValue->setText(locale.toString(m_enableTime, QLocale::ShortFormat));
    // The row's own text stays empty: its labels draw it, so its size comes from them.
    for (QPushButton *row : {m_disableRow, m_enableRow})
        row->setMinimumHeight(row->layout()->sizeHint().height());
}

// Changes only the field and the display; nothing is written to the store here. The edit mode
// check matches the one redraw() uses to enable the rows.
void ChatControlsSection::pickTime(Which which)
{
    if (!m_scope.editMode.isEditMode())
        return;
    const ui::TimePickerRequest request{
        m_texts->text(which == Which::Disable ? texts::disableAt : texts::enableAt),
        which == Which::Disable ? m_disableTime : m_enableTime,
        m_texts->locale().localizations().formattingLocale(), m_texts->text(texts::ok),
        m_texts->text(texts::cancel)};
    // An empty answer leaves the field as it was. A picked 07:45:30 is kept as 07:45:00.
    ui::TimePicker::pick(this, request, [this, which](std::optional<QTime> picked) {
        if (!picked)
            return;
        // Seconds are not part of a stored time.
        const QTime time(picked->hour(), picked->minute());
        (which == Which::Disable ? m_disableTime : m_enableTime) = time;
        redraw();
    });
}

// Takes the state the switch has just moved to. When the change is refused, m_lockEnabled is still
// the old value, so redraw() flips the switch back. A missing school is reported with a message,
// while a refusal by edit mode or the session is silent.
void ChatControlsSection::setLockEnabled(bool enabled)
{
    if (!m_session.isValid() || !m_session.schoolId()) {
        ui::showMessage(this, m_texts->text(texts::saveMissingConfiguration), ui::MessageKind::Failure);
        redraw();
        return;
    }
    if (!m_scope.editMode.isEditMode() || !m_session.canWrite()) {
        redraw();
        return;
    }
    // Set before save() runs, because save() takes the value from the field and not from an
    // argument.
    m_lockEnabled = enabled;
    core::async::startDetached(save(), QStringLiteral("ChatControlsSection"));
}

// Makes the same checks as setLockEnabled(), but needs no redraw on refusal, since a push button
// has no state to put back.
void ChatControlsSection::saveChanges()
{
    if (!m_session.isValid() || !m_session.schoolId()) {
        ui::showMessage(this, m_texts->text(texts::saveMissingConfiguration), ui::MessageKind::Failure);
        return;
    }
    if (!m_scope.editMode.isEditMode() || !m_session.canWrite())
        return;
    core::async::startDetached(save(), QStringLiteral("ChatControlsSection"));
}

// Both callers check that the session has a school id, which is dereferenced here without another
// test. A QCoro task runs at once up to its first wait, so that check still holds at this point.
QCoro::Task<> ChatControlsSection::save()
{
    const core::async::Guard guard(this);
    // Fetched before the wait, so a failure can be turned into text even if the section and its
    // binder were destroyed meanwhile.
    const core::LocaleProvider &locale = m_texts->locale();
    const QString schoolId = *m_session.schoolId();
    m_session.setLoading(true);
    m_status->clear();
    std::optional<QString> failure;
    try {
        // The field values and the clock are read before the wait, so the write carries the state
        // at the moment of saving.
        auto writing = m_scope.app.store->set(
            cloud::CollectionPath::parse(model::collection::schoolSettings).document(schoolId),
            chatFields(m_lockEnabled, m_disableTime, m_enableTime, m_scope.app.clock->now()), true);
        co_await std::move(writing);
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
        core::log::line(QStringLiteral("Error saving Chat Controls data: ") + *failure);
    }
    // Everything above uses only locals after the wait; from here on members are touched.
    if (!guard)
        co_return;
    if (failure)
        m_status->set(StatusLine::Kind::Failure, texts::errorSaving, *failure);
    else
        m_status->set(StatusLine::Kind::Success, texts::chatSaved);
    // Pairs with setLoading(true) above. It comes after both outcomes, so a failed write also ends
    // the loading state, and the status text is already set by then.
    m_session.setLoading(false);
}

} // namespace orvella::features::admin::settings
