/*
 * Shows one student's access code and replaces it on request. The constructor lays out the
 * widgets, and redraw() derives what is visible from m_code and m_busy, so each change of those
 * two is followed by a redraw. A replacement runs from regenerate() through a confirmation to
 * replaceCode(), which draws a code, stores it in a transaction and then tells the dialog, the
 * callback and the page in that order. The dialog may be closed while this runs, so its members
 * are updated only after a guard check.
 */
#include "AccessCodeDialog.h"

#include "AccessCodeGenerator.h"
#include "StudentsTexts.h"
#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "cloud/Transaction.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "features/AppContext.h"
#include "ui/Clipboard.h"
#include "ui/ConfirmationDialog.h"
#include "ui/Icons.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvella::features::admin::students {

// The student is copied out of the snapshot, so later changes in the store do not reach the open
// dialog. m_code starts as the stored code, or empty when the student has none, and from then on
// it is the value that is shown and copied.
AccessCodeDialog::AccessCodeDialog(AppContext &context, AccessCodeGenerator &codes,
                                   std::optional<QString> schoolId, const cloud::DocumentSnapshot &student,
                                   QWidget *parent)
    : QDialog(parent), m_context(context), m_codes(codes), m_schoolId(std::move(schoolId)),
      m_student(model::Student::fromSnapshot(student)), m_code(m_student.studentAccessCode),
      m_texts(new ui::TextBinder(*context.localeProvider, this)), m_title(new QLabel(this)),
      m_none(new QLabel(this)), m_codeRow(new QWidget(this)), m_codeLabel(new QLabel(m_codeRow)),
      m_copy(new QToolButton(m_codeRow)), m_generate(new QPushButton(this))
{
    setObjectName(QStringLiteral("accessCodeDialog"));
    setModal(true);
    setMinimumWidth(400);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    // The title contains the student's name, which is data: markup characters in it must appear as
    // typed.
    m_title->setTextFormat(Qt::PlainText);
    ui::Theme::setTextRole(m_title, "heading");
    auto *explanation = new QLabel(this);
    explanation->setWordWrap(true);
    m_texts->bind(explanation, texts::accessCodeText);
    m_none->setObjectName(QStringLiteral("noCodeText"));
    m_none->setWordWrap(true);
    m_texts->bind(m_none, texts::noCodeYet);
    m_codeLabel->setObjectName(QStringLiteral("codeText"));
    m_codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A code reads left to right in every language.
    m_codeLabel->setLayoutDirection(Qt::LeftToRight);
    ui::Theme::setTextRole(m_codeLabel, "code");
    m_copy->setObjectName(QStringLiteral("copyCodeButton"));
    m_copy->setAutoRaise(true);
    m_copy->setIcon(ui::Icons::icon(ui::IconName::Copy));
    m_copy->setIconSize(QSize(22, 22));
    m_texts->bindToolTip(m_copy, texts::copyCode);
    auto *codeLayout = new QHBoxLayout(m_codeRow);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->addWidget(m_codeLabel);
    codeLayout->addWidget(m_copy);
    codeLayout->addStretch();

    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setProperty("variant", QStringLiteral("text"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    close->setAutoDefault(false);
    m_texts->bind(close, texts::close);
    m_generate->setObjectName(QStringLiteral("generateCodeButton"));
    m_generate->setProperty("variant", QStringLiteral("primary"));
    m_generate->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(m_generate);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(explanation);
    layout->addWidget(m_none);
    layout->addWidget(m_codeRow);
    layout->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_copy, &QToolButton::clicked, this, &AccessCodeDialog::copyCode);
    connect(m_generate, &QPushButton::clicked, this, &AccessCodeDialog::regenerate);
    // The title and the generate button depend on the state as well as the language, so they are
    // not bound like the fixed texts but set again in redraw().
    m_texts->onChange([this] { redraw(); });
}

void AccessCodeDialog::redraw()
{
    const QString name = m_student.studentName.value_or(m_texts->text(texts::thisStudent));
    const QString title = m_texts->text(texts::accessCodeTitle).arg(m_texts->isolate(name));
    m_title->setText(title);
    setWindowTitle(title);
    // The hint and the code row exclude each other: without a code the hint shows and the button
    // offers to generate, with one the row shows and the button offers to regenerate.
    m_none->setVisible(!m_code);
    m_codeRow->setVisible(m_code.has_value());
    m_codeLabel->setText(m_code.value_or(QString()));
    m_generate->setText(m_texts->text(m_code ? texts::regenerateCode : texts::generateCode));
    m_generate->setEnabled(!m_busy);
}

void AccessCodeDialog::copyCode()
{
    if (!m_code)
        return;
    ui::Clipboard::setText(*m_code);
    // The message belongs to the page when there is one, and to the dialog itself otherwise.
    ui::showMessage(parentWidget() ? parentWidget() : this, m_texts->text(texts::codeCopied),
                    ui::MessageKind::Success);
}

// Starts nothing by itself: replaceCode() runs only after the user has confirmed the warning that
// parents will be unlinked.
void AccessCodeDialog::regenerate()
{
    if (m_busy)
        return;
    const ui::TextBinder &t = *m_texts;
    ui::ConfirmationDialog::ask(this,
                                {t(texts::confirmAction), t(texts::regenerateWarning),
                                 t(texts::confirmAndUnlink), t(texts::cancel), true},
                                [this](bool confirmed) {
                                    // The answer comes later than the question, so the busy state
                                    // is checked again. Two replacements at once would each draw a
                                    // code and overwrite the other's.
                                    if (confirmed && !m_busy)
                                        core::async::startDetached(replaceCode(),
                                                                   QStringLiteral("AccessCodeDialog"));
                                });
}

// The coroutine can be suspended at each co_await while the dialog is closed. The callback, the
// student's id and the time are therefore taken into locals before the first wait, and `guard`
// tells afterwards whether the members may still be touched.
QCoro::Task<> AccessCodeDialog::replaceCode()
{
    const core::async::Guard guard(this);
    const core::LocaleProvider &locale = m_texts->locale();
    const CodeReplaced onReplaced = m_onReplaced;
    QPointer<QWidget> page(parentWidget());
    m_busy = true;
    redraw();
    cloud::DocumentStore &store = *m_context.store;
    const cloud::DocumentPath studentPath =
        cloud::CollectionPath::parse(model::collection::students).document(m_student.id);
    const QString name = m_student.studentName.value_or(QString());
    const QString studentId = m_student.id;
    // Taken once, so the time written to the student and the time handed to the callback are the
    // same.
    const cloud::Timestamp now = m_context.clock->now();
    QString code;
    int unlinked = 0;
    std::optional<QString> failure;
    try {
        // The code is drawn before the transaction starts, so the transaction body writes a
        // finished value. If generating fails, the student and the links are left as they were.
        auto generating = m_codes.generate(m_schoolId);
        code = co_await std::move(generating);
        // The parent list is read inside the transaction: whoever linked since the page read the
        // student is unlinked as well, and the new code lands only together with the unlinking.
        auto running =
            store.runTransaction([&, studentPath](cloud::Transaction &transaction) -> QCoro::Task<> {
                // The body borrows `code`, `now`, `studentId` and `unlinked` from the enclosing
                // coroutine, which is sound because that coroutine awaits the transaction before
                // these locals go out of scope.
                auto reading = transaction.get(studentPath);
                const cloud::DocumentSnapshot current = co_await std::move(reading);
                // Throwing here comes before any write is issued, and the catch below turns it
                // into the failure text.
                if (!current.exists())
                    throw cloud::CloudError::notFound(QStringLiteral("The student no longer exists."));
                const QStringList parents = model::textList(current, model::field::linkedParentUids);
                transaction.update(studentPath,
                                   {{model::field::studentAccessCode, cloud::Value(code)},
                                    {model::field::linkedParentUids, cloud::Value(cloud::ValueArray{})},
                                    {model::field::studentCodeGeneratedAt, cloud::Value(now)}});
                // Each side of the link has its own record: the parent's id in the student's list,
                // emptied above, and the student's document under the parent, removed here. Three
                // linked parents mean three removals and a count of 3.
                for (const QString &parent : parents)
                    transaction.remove(cloud::CollectionPath::parse(model::collection::users)
                                           .document(parent)
                                           .collection(model::collection::linkedStudents)
                                           .document(studentId));
                // Assigned, not added up, so the count would stay right if the body ran more than
                // once.
                unlinked = int(parents.size());
            });
        co_await std::move(running);
        // The code itself is a credential and stays out of the log.
        core::log::line(QStringLiteral("New student access code generated for %1. Unlinked %2 parents.")
                            .arg(name)
                            .arg(unlinked));
    } catch (...) {
        // The failure is kept as text instead of being passed on, so that the steps below run for
        // both outcomes.
        const QString error = core::failureText(std::current_exception(), locale);
        core::log::line(QStringLiteral("Error regenerating code and unlinking parents: ") + error);
        failure = error;
    }
    if (guard) {
        m_busy = false;
        // After a failure the old code stays on show.
        if (!failure)
            m_code = code;
        redraw();
    }
    // Uses the copied callback, so the page learns of the new code without the dialog.
    if (!failure && onReplaced)
        onReplaced(studentId, code, now);
    // The page reports the outcome even when the dialog was closed meanwhile.
    if (!page)
        co_return;
    if (failure)
        ui::showMessage(page, m_texts->text(texts::codeError).arg(*failure), ui::MessageKind::Failure);
    else
        ui::showMessage(page, m_texts->text(texts::codeRegenerated), ui::MessageKind::Success);
}

} // namespace orvella::features::admin::students
