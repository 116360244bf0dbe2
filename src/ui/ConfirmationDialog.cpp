/*
 * Asks a yes-or-no question without blocking and reports the answer through a callback. ask()
 * first looks in a process-wide queue of prepared answers: if one is waiting, it is used up and no
 * dialog is created; otherwise a dialog is built, filled by setRequest() and opened. In both cases
 * ask() returns before the callback runs. Prepared answers are used in the order they were added,
 * and unused ones remain for later questions until cleared.
 */
#include "ConfirmationDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <deque>

namespace orvella::ui {

namespace {

std::deque<bool> &preparedAnswerQueue()
{
    static std::deque<bool> answers;
    return answers;
}

} // namespace

void ConfirmationDialog::answerNextWith(bool confirmed)
{
    preparedAnswerQueue().push_back(confirmed);
}

void ConfirmationDialog::clearPreparedAnswers()
{
    preparedAnswerQueue().clear();
}

int ConfirmationDialog::preparedAnswers()
{
    return static_cast<int>(preparedAnswerQueue().size());
}

void ConfirmationDialog::ask(QWidget *parent, const ConfirmationRequest &request,
                             std::function<void(bool)> onResult)
{
    if (!preparedAnswerQueue().empty()) {
        const bool answer = preparedAnswerQueue().front();
        preparedAnswerQueue().pop_front();
        // The queued call needs an object to run on; without a parent the application object
        // serves.
        QObject *const context = parent ? static_cast<QObject *>(parent) : QCoreApplication::instance();
        // Queued so that the callback runs from the event loop, after ask() has returned, as with
        // a real dialog. If the context is destroyed first, the call is dropped.
        QMetaObject::invokeMethod(
            context, [answer, onResult = std::move(onResult)] { onResult(answer); }, Qt::QueuedConnection);
        return;
    }
    auto *const dialog = new ConfirmationDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A window takes the application's direction; the question reads in its page's (the operator's
    // English pages stay left-to-right in every language).
    if (parent)
        dialog->setLayoutDirection(parent->layoutDirection());
    dialog->setRequest(request);
    // With a parent only its window is blocked; without one, the whole application is.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // finished covers every way of closing: the confirm button gives true, while Cancel or Escape
    // gives false.
    connect(dialog, &QDialog::finished, dialog,
            [onResult = std::move(onResult)](int result) { onResult(result == QDialog::Accepted); });
    dialog->open();
}

ConfirmationDialog::ConfirmationDialog(QWidget *parent)
    : QDialog(parent), m_title(new QLabel(this)), m_text(new QLabel(this)), m_confirm(new QPushButton(this)),
      m_cancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("confirmationDialog"));
    m_title->setObjectName(QStringLiteral("confirmationTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    m_text->setObjectName(QStringLiteral("confirmationText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMinimumWidth(280);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_cancel->setAutoDefault(false);
    // Enter must not trigger a destructive action by accident: nothing is the default button.
    m_confirm->setAutoDefault(false);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *const buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    auto *const layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(20);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
}

void ConfirmationDialog::setRequest(const ConfirmationRequest &request)
{
    m_request = request;
    setWindowTitle(request.title);
    m_title->setText(request.title);
    // An empty title hides its label, so no blank row or extra spacing is left above the text.
    m_title->setVisible(!request.title.isEmpty());
    m_text->setText(request.text);
    // A button takes "&" as the mark of its shortcut key; the labels show it as written.
    m_confirm->setText(QString(request.confirmLabel).replace(u'&', QStringLiteral("&&")));
    m_cancel->setText(QString(request.cancelLabel).replace(u'&', QStringLiteral("&&")));
    // Only the look depends on this flag; both variants accept the dialog in the same way.
    m_confirm->setProperty("variant",
                           request.destructive ? QStringLiteral("destructive") : QStringLiteral("primary"));
    // The button's own style sheet overrides the variant's colours, and arg() fills both %1 places
    // with the same colour. Without a colour, the empty sheet lets the variant apply.
    m_confirm->setStyleSheet(request.confirmColour
                                 ? QStringLiteral("QPushButton { background: %1; border-color: %1; "
                                                  "color: #FFFFFF; }")
                                       .arg(request.confirmColour->name())
                                 : QString());
    // Style rules that select on "variant" are not evaluated again when the property changes, so
    // this has to come after it is set.
    m_confirm->style()->unpolish(m_confirm);
    m_confirm->style()->polish(m_confirm);
}

} // namespace orvella::ui
