/*
 * Draws a red warning card with a destructive button and, after a confirmation, sends one clean-up
 * request for the school. Control runs from the click through requestCleanup(), the dialog and
 * sendRequest(), which suspends until the request has been answered. m_clearing is the state they
 * share: sendRequest() sets it, redraw() turns it into a busy and disabled button, and
 * requestCleanup() refuses to start while it is set. A change of m_clearing shows on screen only
 * after a redraw(), so the two go in pairs. The success message tells that the clean-up has
 * started, not that it is finished.
 */
#include "CleanupCard.h"

#include "YearEndContext.h"
#include "YearEndTexts.h"
#include "cloud/AuthBackend.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/log/Log.h"
#include "core/tasks/TaskRequest.h"
#include "features/admin/EditModeProvider.h"
#include "ui/BusyButton.h"
#include "ui/ConfirmationDialog.h"
#include "ui/Icons.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvella::features::admin::year_end {

CleanupCard::CleanupCard(YearEndContext &context, QWidget *parent)
    : ui::Card(parent), m_context(context), m_heading(new QLabel(this)), m_warning(new QLabel(this)),
      m_button(new ui::BusyButton(this))
{
    setObjectName(QStringLiteral("cleanupCard"));
    // Qt style sheets write the :: of a namespaced class as --, and the object name set above
    // keeps the colours to this one card.
    setStyleSheet(
        QStringLiteral("orvella--ui--Card#cleanupCard { background: #FFEBEE; border-color: #FFCDD2; }"));
    m_heading->setObjectName(QStringLiteral("cleanupHeading"));
    m_heading->setWordWrap(true);
    m_heading->setStyleSheet(QStringLiteral("color: #B71C1C; font-size: 16px; font-weight: bold;"));
    m_warning->setObjectName(QStringLiteral("cleanupWarning"));
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    m_button->setObjectName(QStringLiteral("cleanupButton"));
    m_button->setProperty("variant", QStringLiteral("destructive"));
    m_button->setIcon(ui::Icons::icon(ui::IconName::DeleteForever, Qt::white));
    m_button->setMinimumHeight(40);
    body()->setSpacing(12);
    body()->addWidget(m_heading);
    body()->addWidget(m_warning);
    body()->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &CleanupCard::requestCleanup);
    connect(&context.scope.editMode, &EditModeProvider::changed, this, [this] { redraw(); });
}

void CleanupCard::redraw()
{
    const ui::TextBinder &t = m_context.binder;
    m_heading->setText(t(texts::cleanupHeading));
    m_warning->setText(t(texts::cleanupWarning));
    m_button->setText(t(texts::cleanupButton));
    // The ring stands in for the icon while the request is sent.
    m_button->setIcon(m_clearing ? QIcon() : ui::Icons::icon(ui::IconName::DeleteForever, Qt::white));
    m_button->setBusy(m_clearing);
    m_button->setEnabled(m_context.scope.editMode.isEditMode() && !m_clearing);
}

void CleanupCard::requestCleanup()
{
    // The method is public, so the conditions are tested here too and not left to the button's
    // enabled state; without a school id the request would have no school to name.
    if (!m_context.scope.editMode.isEditMode() || m_context.schoolId.isEmpty() || m_clearing)
        return;
    const ui::TextBinder &t = m_context.binder;
    ui::ConfirmationDialog::ask(this,
                                {t(texts::confirmDeletionTitle), t(texts::confirmDeletionText),
                                 t(texts::confirmDelete), t(texts::cancel), true},
                                [this](bool confirmed) {
                                    if (confirmed)
                                        core::async::startDetached(sendRequest(),
                                                                   QStringLiteral("YearEndManagementPage"));
                                });
}

QCoro::Task<> CleanupCard::sendRequest()
{
    const core::async::Guard guard(this);
    // Taken before the wait, because the catch block runs before the guard is checked and so must
    // not reach through the card.
    const core::LocaleProvider &locale = m_context.binder.locale();
    m_clearing = true;
    redraw();
    const std::optional<cloud::AuthUser> user = m_context.scope.app.auth->currentUser();
    const core::TaskRequest request(*m_context.scope.app.store,
                                    m_context.scope.app.settings.defaultTemporaryPassword);
    QString failure;
    bool failed = false;
    try {
        auto adding = request.cleanupSchoolData(m_context.schoolId,
                                                user ? std::optional<QString>(user->uid) : std::nullopt);
        co_await std::move(adding);
    } catch (...) {
        // A flag of its own, so that a failure whose text is empty still counts as a failure.
        failed = true;
        failure = core::failureText(std::current_exception(), locale);
        core::log::line(QStringLiteral("Failed to start the data cleanup process: ") + failure);
    }
    // The card may have been deleted during the wait; the lines below touch its members, so a dead
    // card ends the coroutine.
    if (!guard)
        co_return;
    m_clearing = false;
    redraw();
    if (!failed)
        ui::showMessage(this, m_context.binder.text(texts::cleanupStarted), ui::MessageKind::Success);
    else
        ui::showMessage(this, m_context.binder.text(texts::cleanupFailed).arg(failure),
                        ui::MessageKind::Failure);
}

} // namespace orvella::features::admin::year_end
