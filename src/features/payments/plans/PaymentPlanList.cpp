/*
 * Shows the watched plans as a column of cards, from which a plan can be edited or deleted while
 * edit mode is on. The listener calls received or failed, which store their result in m_plans or
 * m_error; redraw then picks loading, error, empty or cards from those two. Card texts and button
 * states are fixed when a card is built, so new plans, a language change and an edit mode change
 * go through rebuildCards. A deletion leaves m_plans alone: the card stays until the listener
 * delivers a list without that plan.
 */
#include "PaymentPlanList.h"

#include "PaymentPlanEditor.h"
#include "PlanTexts.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "features/admin/EditModeProvider.h"
#include "features/payments/PaymentsTexts.h"
#include "ui/AmountField.h"
#include "ui/AsyncContent.h"
#include "ui/Card.h"
#include "ui/CardColumn.h"
#include "ui/ConfirmationDialog.h"
#include "ui/LayoutAlignment.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvella::features::payments::plans {

namespace {

// Room below the last card, so that the floating button never covers it.
constexpr int bottomSpace = 96;

QPushButton *textButton(QWidget *parent, const char *objectName, const QString &text, const char *variant,
                        bool enabled)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setEnabled(enabled);
    return button;
}

} // namespace

PaymentPlanList::PaymentPlanList(PaymentContext &context, QWidget *parent)
    : QWidget(parent), m_context(context),
      m_texts(new ui::TextBinder(*context.scope.app.localeProvider, this)),
      m_content(new ui::AsyncContent(this)), m_column(new ui::CardColumn(bottomSpace))
{
    setObjectName(QStringLiteral("PaymentPlanList"));
    m_content->setObjectName(QStringLiteral("plansContent"));
    m_column->setObjectName(QStringLiteral("plansScroll"));
    m_content->setContent(m_column);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    // Edit mode decides just whether the card buttons are enabled, not which state is shown, so
    // redraw is not needed here.
    connect(&context.scope.editMode, &admin::EditModeProvider::changed, this, &PaymentPlanList::rebuildCards);
    m_texts->onChange([this] {
        rebuildCards();
        redraw();
    });
    // The watch starts last, when the texts, the content area and the column exist, so even a
    // callback that ran during watchPlans would find what received and failed use.
    m_listener = m_context.service.watchPlans(
        [this](QList<PaymentPlan> plans) { received(std::move(plans)); },
        [this](const cloud::CloudError &error) { failed(core::failureText(error, m_texts->locale())); });
}

PaymentPlanList::~PaymentPlanList() = default;

QList<QWidget *> PaymentPlanList::cards() const
{
    return m_column->cards();
}

// Takes the list as a whole, with no merging. Once m_plans has a value it never loses it, and an
// empty list counts as a value: redraw then says that there are no plans instead of showing the
// loading text.
void PaymentPlanList::received(QList<PaymentPlan> plans)
{
    m_error.reset();
    m_plans = std::move(plans);
    rebuildCards();
    redraw();
}

void PaymentPlanList::failed(const QString &error)
{
    // A later failure keeps the plans already shown; only a list that never arrived says why.
    m_error = error;
    redraw();
}

void PaymentPlanList::redraw()
{
    if (!m_plans) {
        if (m_error)
            m_content->showError(m_texts->text(payments::texts::error).arg(m_texts->isolate(*m_error)));
        else
            m_content->showLoading(m_texts->text(payments::texts::loading));
    } else if (m_plans->isEmpty()) {
        m_content->showEmpty(m_texts->text(texts::noPlans));
    } else {
        m_content->showContent();
    }
}

void PaymentPlanList::rebuildCards()
{
    QList<QWidget *> cards;
    if (m_plans) {
        const bool editMode = m_context.scope.editMode.isEditMode();
        const QLocale locale = m_texts->locale().localizations().formattingLocale();
        for (const PaymentPlan &plan : std::as_const(*m_plans)) {
            auto *card = new ui::Card;
            card->setObjectName(QStringLiteral("planCard"));
            auto *name = new QLabel(plan.planName, card);
            name->setObjectName(QStringLiteral("planName"));
            // Left to guess the format, QLabel would render a plan name that contains HTML tags as
            // formatted text.
            name->setTextFormat(Qt::PlainText);
            name->setWordWrap(true);
            ui::Theme::setTextRole(name, "heading");
            ui::alignWithLayout(name);
            const QString total = ui::amountFormat(plan.totalAmount) + QLatin1Char(' ') + plan.currency;
            // Both values go into one arg call, which fills the places in a single pass: a "%2"
            // inside the total text would stay as it is and not be replaced by the class count.
            auto *summary =
                new QLabel(m_texts->text(texts::planSummary)
                               .arg(m_texts->isolate(total), locale.toString(plan.appliedToClassIds.size())),
                           card);
            summary->setObjectName(QStringLiteral("planSummary"));
            summary->setTextFormat(Qt::PlainText);
            summary->setWordWrap(true);
            ui::alignWithLayout(summary);
            QPushButton *edit =
                textButton(card, "editPlanButton", m_texts->text(texts::editPlan), "text", editMode);
            QPushButton *remove = textButton(card, "deletePlanButton", m_texts->text(texts::deletePlan),
                                             "destructiveText", editMode);
            // Each button keeps its own copy of the plan, since the loop reference points into
            // m_plans, which the next received replaces.
            connect(edit, &QPushButton::clicked, this, [this, plan] { openEditor(plan); });
            connect(remove, &QPushButton::clicked, this, [this, plan] { askDelete(plan); });
            auto *buttons = new QHBoxLayout;
            buttons->addStretch();
            buttons->addWidget(edit);
            buttons->addWidget(remove);
            card->body()->addWidget(name);
            card->body()->addWidget(summary);
            card->body()->addLayout(buttons);
            cards.append(card);
        }
    }
    m_column->setCards(cards);
}

void PaymentPlanList::openEditor(const PaymentPlan &plan)
{
    // The button is disabled outside edit mode, but this method is public and can be called
    // without it.
    if (!m_context.scope.editMode.isEditMode())
        return;
    m_context.openFullPage(new PaymentPlanEditor(m_context, plan));
}

void PaymentPlanList::askDelete(const PaymentPlan &plan)
{
    if (!m_context.scope.editMode.isEditMode())
        return;
    const ui::ConfirmationRequest request{
        m_texts->text(texts::confirmDeletion),
        m_texts->text(texts::confirmDeletionText).arg(m_texts->isolate(plan.planName)),
        m_texts->text(texts::remove),
        m_texts->text(texts::cancel),
        true,
    };
    // The plan reference may belong to a card that has been rebuilt by the time the user answers,
    // so the lambda holds a copy.
    ui::ConfirmationDialog::ask(this, request, [this, plan](bool confirmed) {
        if (confirmed)
            core::async::startDetached(removePlan(plan), QStringLiteral("PaymentPlanList"));
    });
}

// Taken by value, because the coroutine can outlive the lambda that starts it and still needs the
// name for its message.
QCoro::Task<> PaymentPlanList::removePlan(PaymentPlan plan)
{
    const core::async::Guard guard(this);
    // Fetched before the wait: the catch block runs ahead of the guard check, when m_texts may
    // already be gone with the widget.
    const core::LocaleProvider &locale = m_texts->locale();
    std::optional<QString> failure;
    // The task runs detached, so no caller awaits it to receive an exception; the error is kept as
    // text and shown after the guard check.
    try {
        auto removing = m_context.service.deletePlan(plan.id);
        co_await std::move(removing);
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    if (!guard)
        co_return;
    // Only the plan goes: students' payments and private plans stay as they are.
    if (failure)
        ui::showMessage(this, m_texts->text(texts::deleteFailed).arg(m_texts->isolate(*failure)),
                        ui::MessageKind::Failure);
    else
        ui::showMessage(this, m_texts->text(texts::planDeleted).arg(m_texts->isolate(plan.planName)),
                        ui::MessageKind::Removal);
}

} // namespace orvella::features::payments::plans
