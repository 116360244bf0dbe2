/*
 * Builds the frame that the plan editors share and runs the common end of a save. The constructor
 * puts a top bar over a scrolling column and binds the fixed texts through m_texts. An editor
 * derived from it adds its cards, connects the save button itself and hands its write to
 * awaitSave(), which shows the outcome and tells the editor whether it may go on. The back button
 * leads to close(), which an editor can also call once its plan is stored.
 */
#include "PlanPage.h"

#include "PlanForm.h"
#include "PlanTexts.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "features/AppContext.h"
#include "ui/AsyncContent.h"
#include "ui/BusyButton.h"
#include "ui/Icons.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace orvella::features::payments::plans {

PlanPage::PlanPage(PaymentContext &context, const core::LocalizedText &title,
                   const core::LocalizedText &saveLabel, QWidget *parent)
    : QWidget(parent), m_context(context),
      m_texts(new ui::TextBinder(*context.scope.app.localeProvider, this)),
      m_content(new ui::AsyncContent(this)), m_title(new QLabel(this)), m_back(new QToolButton(this))
{
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(24, 24));
    m_texts->bindToolTip(m_back, texts::back);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    ui::Theme::setTextRole(m_title, "title");
    m_texts->bind(m_title, title);
    drawBackIcon();
    connect(m_back, &QToolButton::clicked, this, &PlanPage::close);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 4);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);

    // Made without a parent: setWidget() below gives it to the scroll area, which then owns the
    // form and the save button as well.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("planPageBody"));
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(16, 8, 16, 16);
    m_column->setSpacing(8);
    m_form = new PlanForm(*m_texts, context.scope.app.clock, body);
    m_column->addWidget(m_form);
    m_save = new ui::BusyButton(body);
    m_save->setObjectName(QStringLiteral("savePlanButton"));
    m_save->setProperty("variant", QStringLiteral("primary"));
    m_save->setIcon(ui::Icons::icon(ui::IconName::Save, QColor(Qt::white)));
    m_save->setMinimumHeight(44);
    m_texts->bind(m_save, saveLabel);
    // As wide as its label: with the application right to left, Qt draws the label of a wider
    // button with an icon at the far end, away from the icon.
    m_column->addWidget(m_save, 0, Qt::AlignHCenter);
    // The stretch takes the spare height, so a short form stays at the top instead of spreading
    // out.
    m_column->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("planPageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    m_content->setContent(scroll);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_content, 1);
}

QString PlanPage::title() const
{
    return m_title->text();
}

void PlanPage::addCard(QWidget *card)
{
    // Looking up the button's index on each call keeps the cards in the order they were added: the
    // first goes to index 1, behind the form, and moves the button to 2, where the next card goes.
    m_column->insertWidget(m_column->indexOf(m_save), card);
}

void PlanPage::close()
{
    hide();
    // Deletion waits for the event loop, because close() can run inside the back button's own
    // click signal and the button is a child of this page.
    deleteLater();
}

void PlanPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        drawBackIcon();
    QWidget::changeEvent(event);
}

void PlanPage::drawBackIcon()
{
    m_back->setIcon(ui::Icons::icon(ui::IconName::Back, ui::Theme::onSurface, layoutDirection()));
}

QCoro::Task<bool> PlanPage::awaitSave(QCoro::Task<> writing, const core::LocalizedText &savedText)
{
    const core::async::Guard guard(this);
    // Fetched before the wait: the catch block runs ahead of the guard check, when m_texts may
    // already be gone with the page.
    const core::LocaleProvider &locale = m_texts->locale();
    std::optional<QString> failure;
    try {
        co_await std::move(writing);
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    // Success and failure both pass here before anything of the page is touched, as the user may
    // have left during the write.
    if (!guard)
        co_return false;
    if (failure) {
        ui::showMessage(this, m_texts->text(texts::saveFailed).arg(m_texts->isolate(*failure)),
                        ui::MessageKind::Failure);
        co_return false;
    }
    ui::showMessage(this, m_texts->text(savedText), ui::MessageKind::Success);
    co_return true;
}

} // namespace orvella::features::payments::plans
