/*
 * Builds a modal form from fields, texts and buttons, and runs its action as a coroutine while the
 * dialog stays open. The primary button and Enter in a field both go to submit(), which validates
 * and then starts run(). That locks the form, awaits the action and either closes the dialog or
 * unlocks it for another try. Field errors are kept as pointers to localized texts and turned into
 * strings only in drawErrors(), so they can be redrawn in another language. Those texts must
 * therefore outlive their use by the field.
 */
#include "FormDialog.h"

#include "BusyButton.h"
#include "LayoutAlignment.h"
#include "TextBinder.h"
#include "Theme.h"
#include "core/async/Attempt.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/LocaleProvider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orvella::ui {

FormDialog::FormDialog(core::LocaleProvider &locale, QWidget *parent)
    : QDialog(parent), m_texts(new TextBinder(locale, this)), m_title(new QLabel(this)),
      m_body(new QVBoxLayout), m_buttonRow(new QWidget(this))
{
    setModal(true);
    setMinimumWidth(380);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    // Plain text keeps characters such as "<" in a title from being read as markup.
    m_title->setTextFormat(Qt::PlainText);
    Theme::setTextRole(m_title, "heading");
    m_body->setSpacing(6);
    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addLayout(m_body);
    layout->addSpacing(4);
    layout->addWidget(m_buttonRow);
}

void FormDialog::setTitle(const core::LocalizedText &title)
{
    m_texts->bind(m_title, title);
    m_texts->bindWindowTitle(this, title);
}

void FormDialog::setTitle(TextFunction title)
{
    // The function is kept by the binder and called again for a new text, so whatever it captures
    // must stay valid that long.
    m_texts->onChange([this, title = std::move(title)] {
        const QString text = title();
        m_title->setText(text);
        setWindowTitle(text);
    });
}

QLabel *FormDialog::addText(TextFunction text)
{
    auto *label = new QLabel(this);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    m_body->addWidget(label);
    m_texts->onChange([label, text = std::move(text)] { label->setText(text()); });
    return label;
}

QLineEdit *FormDialog::addTextField(const char *objectName, const core::LocalizedText *label,
                                    const core::LocalizedText *hint, Validator validator)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(objectName));
    return addTextField(edit, label, hint, std::move(validator));
}

QLineEdit *FormDialog::addTextField(QLineEdit *edit, const core::LocalizedText *label,
                                    const core::LocalizedText *hint, Validator validator)
{
    // The edit needs its object name before this call, because the error label's name is derived
    // from it: "email" gives "emailError".
    edit->setParent(this);
    if (label) {
        auto *caption = new QLabel(this);
        m_texts->bind(caption, *label);
        m_body->addWidget(caption);
    }
    if (hint)
        m_texts->bindPlaceholder(edit, *hint);
    auto *error = new QLabel(this);
    error->setObjectName(edit->objectName() + QStringLiteral("Error"));
    error->setWordWrap(true);
    Theme::setTextRole(error, "error");
    error->hide();
    m_body->addWidget(edit);
    m_body->addWidget(error);
    connect(edit, &QLineEdit::returnPressed, this, &FormDialog::submit);
    m_fields.append({edit, error, std::move(validator), nullptr, std::nullopt});
    // Registered with the first field only, as one call redraws the errors of all fields.
    if (m_fields.size() == 1)
        m_texts->onChange([this] { drawErrors(); });
    return edit;
}

void FormDialog::addWidget(QWidget *widget, const core::LocalizedText *caption)
{
    if (caption) {
        auto *label = new QLabel(this);
        m_texts->bind(label, *caption);
        m_body->addWidget(label);
    }
    widget->setParent(this);
    m_body->addWidget(widget);
}

QPushButton *FormDialog::addCancelButton(const core::LocalizedText &text)
{
    m_cancel = new QPushButton(m_buttonRow);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would then
    // click one of them besides submitting the form.
    m_cancel->setAutoDefault(false);
    m_texts->bind(m_cancel, text);
    // Appended at the end of the row, as the primary button is, so the order of the two calls
    // decides which stands first.
    m_buttonRow->layout()->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &FormDialog::reject);
    return m_cancel;
}

QPushButton *FormDialog::addButton(const char *objectName, const core::LocalizedText &text)
{
    auto *button = new QPushButton(m_buttonRow);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoDefault(false);
    m_texts->bind(button, text);
    // After the stretch, before Cancel and the action.
    static_cast<QHBoxLayout *>(m_buttonRow->layout())->insertWidget(1 + int(m_extraButtons.size()), button);
    // Appended after the position was worked out: index 0 is the stretch, so the first extra
    // button goes to 1 and the second to 2.
    m_extraButtons.append(button);
    return button;
}

QPushButton *FormDialog::setPrimaryButton(const char *objectName, const core::LocalizedText &text,
                                          Submit submit, bool destructive)
{
    m_submit = std::move(submit);
    m_primary = new BusyButton(m_buttonRow);
    m_primary->setObjectName(QString::fromLatin1(objectName));
    m_primary->setProperty("variant",
                           destructive ? QStringLiteral("destructive") : QStringLiteral("primary"));
    m_primary->setAutoDefault(false);
    m_texts->bind(m_primary, text);
    m_buttonRow->layout()->addWidget(m_primary);
    connect(m_primary, &QPushButton::clicked, this, &FormDialog::submit);
    return m_primary;
}

void FormDialog::setPrimaryEnabled(bool enabled)
{
    // Remembered apart from the button's state, so that the end of a running action restores it
    // and submit() also refuses Enter while it is false.
    m_primaryEnabled = enabled;
    if (m_primary)
        m_primary->setEnabled(enabled && !m_busy);
}

bool FormDialog::validate()
{
    bool valid = true;
    // Goes through all fields without stopping at the first failure, so the user sees every
    // problem at once. Errors set through setFieldError() are replaced here, and a field without a
    // validator loses its error.
    for (Field &field : m_fields) {
        field.errorText = field.validator ? field.validator(field.edit->text()) : nullptr;
        field.errorNumber.reset();
        valid = valid && field.errorText == nullptr;
    }
    drawErrors();
    return valid;
}

void FormDialog::setFieldError(QLineEdit *edit, const core::LocalizedText *error, std::optional<int> number)
{
    // A null error clears the field; an edit that is not part of the form changes nothing. The
    // number, if given, fills the "%1" of the text when it is drawn.
    for (Field &field : m_fields) {
        if (field.edit == edit) {
            field.errorText = error;
            field.errorNumber = number;
        }
    }
    drawErrors();
}

void FormDialog::validateWhileTyping(QLineEdit *edit)
{
    // The field is looked up on each change rather than captured, because a reference into
    // m_fields can go stale when the list grows.
    connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString &text) {
        for (Field &field : m_fields) {
            if (field.edit == edit && field.validator) {
                field.errorText = field.validator(text);
                field.errorNumber.reset();
            }
        }
        drawErrors();
    });
}

void FormDialog::clearFieldErrors()
{
    for (Field &field : m_fields) {
        field.errorText = nullptr;
        field.errorNumber.reset();
    }
    drawErrors();
}

void FormDialog::drawErrors()
{
    // Numbers in errors follow the formatting locale, which is asked for at each redraw.
    const QLocale numbers = m_texts->locale().localizations().formattingLocale();
    for (const Field &field : std::as_const(m_fields)) {
        QString error = field.errorText ? m_texts->text(*field.errorText) : QString();
        if (field.errorNumber)
            error = error.arg(numbers.toString(*field.errorNumber));
        field.error->setText(error);
        field.error->setVisible(field.errorText != nullptr);
    }
    // Errors make the form taller; the window follows so that nothing below them is cut.
    if (isVisible())
        fitHeightToContent(this);
}

void FormDialog::submit()
{
    // validate() comes last because it redraws the errors: a submit refused for another reason
    // leaves them as they are. The busy check also matters for Enter, which a read-only field
    // still reports.
    if (m_busy || m_closed || !m_submit || !m_primaryEnabled || !validate())
        return;
    core::async::startDetached(run(), QStringLiteral("FormDialog ") + objectName());
}

QCoro::Task<> FormDialog::run()
{
    // Tells after the await whether the dialog still exists.
    const core::async::Guard guard(this);
    setBusy(true);
    // Copied now, because the dialog may be gone by the time a failure is reported.
    const QString name = objectName();
    auto action = core::async::attempt(m_submit());
    const auto done = co_await std::move(action);
    // What the action did not handle goes to the crash hooks; the dialog stays usable.
    if (!done)
        core::async::reportFailure(done.error(), QStringLiteral("FormDialog ") + name);
    // Nothing of the dialog may be touched past this point if it was destroyed during the await.
    // The failure above is reported first, so it is not lost in that case.
    if (!guard)
        co_return;
    // A failed action counts as Stay, which unlocks the form with its input intact.
    const Outcome outcome = done ? *done : Outcome::Stay;
    setBusy(false);
    if (outcome == Outcome::Close) {
        // The action has done its work: a click that reaches the closing dialog runs nothing.
        m_closed = true;
        accept();
    }
}

void FormDialog::setBusy(bool busy)
{
    m_busy = busy;
    if (m_primary) {
        m_primary->setBusy(busy);
        // Both conditions count: a button switched off through setPrimaryEnabled() during the
        // action stays off afterwards.
        m_primary->setEnabled(!busy && m_primaryEnabled);
    }
    if (m_cancel)
        m_cancel->setEnabled(!busy);
    for (QPushButton *button : std::as_const(m_extraButtons))
        button->setEnabled(!busy);
    // Read-only instead of disabled, so the field being edited keeps the focus and its text can
    // still be selected.
    for (const Field &field : std::as_const(m_fields))
        field.edit->setReadOnly(busy);
}

// Cancel, Escape and closing the window all arrive here, so this one check covers them; accept()
// does not pass through it.
void FormDialog::reject()
{
    // Closing while the action runs would hide whether it landed.
    if (m_busy)
        return;
    QDialog::reject();
}

} // namespace orvella::ui
