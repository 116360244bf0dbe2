/*
 * Builds the page that creates or edits one payment plan and picks the classes it applies to. The
 * constructor fills the form and the class marks from an existing plan, then load() reads the
 * school's plans and classes and works out which classes other plans already hold. redraw()
 * derives the loading view, the error box and the buttons from m_loading, m_saving and
 * m_plansFailure. Ticks in the class dialog go into m_marks; save() joins them with the form's
 * plan and passes the result to store(), which closes the page on success.
 */
#include "PaymentPlanEditor.h"

#include "PlanForm.h"
#include "PlanTexts.h"
#include "cloud/Clock.h"
#include "core/async/Detached.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/state/SchoolContext.h"
#include "features/AppContext.h"
#include "features/payments/PaymentsTexts.h"
#include "ui/AsyncContent.h"
#include "ui/BusyButton.h"
#include "ui/Card.h"
#include "ui/LayoutAlignment.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvella::features::payments::plans {

namespace {

const QString logContext = QStringLiteral("PaymentPlanEditor");

// error is set exactly when the read failed. An empty list without an error therefore means that
// the school has no plans, and editing may go on.
struct PlansRead {
    QList<PaymentPlan> plans;
    std::optional<QString> error;
};

// The service keeps nothing but handles that outlive pages, so a copy may outlive the editor.
QCoro::Task<PlansRead> readAllPlans(PaymentService service, const core::LocaleProvider &locale)
{
    try {
        auto reading = service.fetchAllPlans();
        // Awaited into a local first: GCC 12 frees temporaries of a co_await inside a braced
        // initialiser too early.
        QList<PaymentPlan> plans = co_await std::move(reading);
        co_return PlansRead{std::move(plans), std::nullopt};
    } catch (...) {
        // The failure is returned as text instead of thrown: an exception leaving here would end
        // load() at its co_await, before m_loading is cleared, and the page would stay in its
        // loading state.
        co_return PlansRead{{}, core::failureText(std::current_exception(), locale)};
    }
}

QLabel *wrappedLabel(QWidget *parent, const char *objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    ui::alignWithLayout(label);
    return label;
}

} // namespace

// Without a plan the page creates one, with a plan it edits that one. The title is chosen from the
// parameter before it is moved into m_plan, because the base class is initialised before the
// members.
PaymentPlanEditor::PaymentPlanEditor(PaymentContext &context, std::optional<PaymentPlan> plan,
                                     QWidget *parent)
    : PlanPage(context, plan ? texts::editPlanTitle : texts::createPlanTitle, texts::savePlan, parent),
      m_plan(std::move(plan))
{
    setObjectName(QStringLiteral("PaymentPlanEditor"));

    // Shown only while the other plans could not be read.
    m_errorBox = new ui::Card;
    m_errorBox->setObjectName(QStringLiteral("plansErrorBox"));
    m_plansErrorLabel = wrappedLabel(m_errorBox, "plansError");
    m_plansErrorLabel->setTextFormat(Qt::PlainText);
    ui::Theme::setTextRole(m_plansErrorLabel, "error");
    m_retry = new QPushButton(m_errorBox);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    m_texts->bind(m_retry, texts::retry);
    auto *retryRow = new QHBoxLayout;
    retryRow->addStretch();
    retryRow->addWidget(m_retry);
    // The cast is valid because m_errorBox was created as a ui::Card above; body() is needed to
    // reach its layout.
    static_cast<ui::Card *>(m_errorBox)->body()->addWidget(m_plansErrorLabel);
    static_cast<ui::Card *>(m_errorBox)->body()->addLayout(retryRow);
    addCard(m_errorBox);

    auto *classesCard = new ui::Card;
    classesCard->setObjectName(QStringLiteral("applyToClassesCard"));
    QLabel *heading = wrappedLabel(classesCard, "applyToClassesHeading");
    ui::Theme::setTextRole(heading, "heading");
    m_texts->bind(heading, texts::applyToClasses);
    QLabel *explanation = wrappedLabel(classesCard, "applyToClassesText");
    ui::Theme::setTextRole(explanation, "muted");
    m_texts->bind(explanation, texts::applyToClassesText);
    m_selectClasses = new QPushButton(classesCard);
    m_selectClasses->setObjectName(QStringLiteral("selectClassesButton"));
    classesCard->body()->addWidget(heading);
    classesCard->body()->addWidget(explanation);
    classesCard->body()->addWidget(m_selectClasses);
    addCard(classesCard);

    connect(m_selectClasses, &QPushButton::clicked, this, &PaymentPlanEditor::openClassDialog);
    connect(m_save, &QPushButton::clicked, this, &PaymentPlanEditor::save);
    connect(m_retry, &QPushButton::clicked, this, &PaymentPlanEditor::reload);

    // The marks come from the plan itself, not from the class list, so the plan's classes survive
    // a save even when the list of classes came back empty.
    if (m_plan) {
        m_form->load(*m_plan);
        for (const QString &id : std::as_const(m_plan->appliedToClassIds))
            mark(id, true);
    }
    // The class count and the failure message take arguments, so redraw() writes them itself and
    // has to run again when the texts change.
    m_texts->onChange([this] { redraw(); });
    reload();
}

// Ids keep the order in which they were first marked. With c1 and c2 marked and c1 then unticked,
// m_marks holds c1 false and c2 true, and the result is c2 alone; ticking c1 again gives c1, c2.
QStringList PaymentPlanEditor::markedClassIds() const
{
    QStringList ids;
    for (const auto &[id, yes] : m_marks) {
        if (yes)
            ids.append(id);
    }
    return ids;
}

QList<PaymentClass> PaymentPlanEditor::availableClasses() const
{
    QList<PaymentClass> classes;
    for (const PaymentClass &schoolClass : m_classes) {
        if (!m_usedByOthers.contains(schoolClass.id))
            classes.append(schoolClass);
    }
    return classes;
}

// Keeps one entry per class: a known id is changed in place and only a new one is appended, so
// unticking leaves an entry with false behind.
void PaymentPlanEditor::mark(const QString &classId, bool yes)
{
    for (auto &[id, marked] : m_marks) {
        if (id == classId) {
            marked = yes;
            return;
        }
    }
    m_marks.append({classId, yes});
}

void PaymentPlanEditor::reload()
{
    core::async::startDetached(load(), logContext);
}

QCoro::Task<> PaymentPlanEditor::load()
{
    m_loads.advance();
    const core::async::Guard guard(this, m_loads);
    m_loading = true;
    redraw();
    // Both reads start before either is awaited, so they run at the same time.
    auto plansRead = readAllPlans(m_context.service, m_texts->locale());
    auto classesRead = m_context.service.fetchClasses();
    const PlansRead plans = co_await std::move(plansRead);
    QList<PaymentClass> classes = co_await std::move(classesRead);
    // Tested after both waits and before any member is touched, as the page may have been closed
    // while the reads ran.
    if (!guard)
        co_return;
    m_loading = false;
    m_classes = std::move(classes);
    m_plansFailure = plans.error;
    // Rebuilt from nothing on each load, so that a class released by another plan is offered again
    // after a retry.
    m_usedByOthers.clear();
    for (const PaymentPlan &other : plans.plans) {
        // The plan being edited must not block its own classes. If it holds c3 and another plan
        // holds c1 and c2, only c1 and c2 are withheld and c3 can still be unticked. A new plan
        // skips nothing.
        if (m_plan && other.id == m_plan->id)
            continue;
        for (const QString &id : other.appliedToClassIds)
            m_usedByOthers.insert(id);
    }
    redraw();
}

void PaymentPlanEditor::redraw()
{
    if (m_loading)
        m_content->showLoading(m_texts->text(payments::texts::loading));
    else
        m_content->showContent();
    m_errorBox->setVisible(m_plansFailure.has_value());
    if (m_plansFailure)
        m_plansErrorLabel->setText(
            m_texts->text(texts::otherPlansFailed).arg(m_texts->isolate(*m_plansFailure)));
    const QLocale locale = m_texts->locale().localizations().formattingLocale();
    m_selectClasses->setText(
        m_texts->text(texts::selectClassesButton).arg(locale.toString(markedClassIds().size())));
    // Until the other plans are known, a class could end up in two plans, so both choosing classes
    // and saving stay disabled.
    const bool ready = !m_loading && !m_plansFailure;
    m_selectClasses->setEnabled(ready && !m_saving);
    // setBusy(false) also enables the button, so it runs only on a change of state.
    if (m_save->isBusy() != m_saving)
        m_save->setBusy(m_saving);
    m_save->setEnabled(ready && !m_saving);
    m_form->setEnabled(!m_saving);
}

// Ticks act on m_marks at once and there is nothing to cancel: closing the dialog in whatever way
// keeps them.
void PaymentPlanEditor::openClassDialog()
{
    if (m_loading || m_saving || m_plansFailure)
        return;
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("selectClassesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(layoutDirection());
    dialog->setMinimumWidth(360);
    // The dialog gets a binder of its own because it is deleted on close, while the page and
    // m_texts live on.
    auto *dialogTexts = new ui::TextBinder(*m_context.scope.app.localeProvider, dialog);
    dialogTexts->bindWindowTitle(dialog, texts::selectClasses);
    auto *layout = new QVBoxLayout(dialog);
    QLabel *title = wrappedLabel(dialog, "selectClassesTitle");
    ui::Theme::setTextRole(title, "title");
    dialogTexts->bind(title, texts::selectClasses);
    layout->addWidget(title);

    const QList<PaymentClass> offered = availableClasses();
    if (offered.isEmpty()) {
        QLabel *none = wrappedLabel(dialog, "noAvailableClasses");
        ui::Theme::setTextRole(none, "muted");
        dialogTexts->bind(none, texts::noAvailableClasses);
        layout->addWidget(none);
    } else {
        auto *list = new QWidget;
        auto *listLayout = new QVBoxLayout(list);
        const QStringList marked = markedClassIds();
        for (const PaymentClass &schoolClass : offered) {
            auto *check = new QCheckBox(schoolClass.name, list);
            check->setObjectName(QStringLiteral("classCheck_") + schoolClass.id);
            // Set before the signal is connected, so that showing the present state does not run
            // mark() and redraw() for each class.
            check->setChecked(marked.contains(schoolClass.id));
            connect(check, &QCheckBox::toggled, this, [this, id = schoolClass.id](bool yes) {
                mark(id, yes);
                redraw();
            });
            listLayout->addWidget(check);
        }
        listLayout->addStretch();
        auto *scroll = new QScrollArea(dialog);
        scroll->setObjectName(QStringLiteral("classChecks"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(list);
        scroll->setMaximumHeight(420);
        layout->addWidget(scroll, 1);
    }
    auto *done = new QPushButton(dialog);
    done->setObjectName(QStringLiteral("doneButton"));
    done->setProperty("variant", QStringLiteral("primary"));
    dialogTexts->bind(done, texts::done);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(done);
    layout->addLayout(buttons);
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(dialog, &QDialog::finished, this, &PaymentPlanEditor::redraw);
    // open() returns at once instead of blocking, so the result is picked up through the signals
    // connected above.
    dialog->open();
}

// Repeats the conditions that disable the button, then lets the form refuse invalid input before
// anything is marked as saving.
void PaymentPlanEditor::save()
{
    // One save per click: a second click while the first runs finds the page busy.
    if (m_loading || m_saving || m_plansFailure)
        return;
    if (!m_form->validate())
        return;
    PaymentPlan plan = m_form->plan();
    // The form's plan is completed here. An edited plan keeps its id and creation time; a new one
    // gets an empty id and the clock's present time. The school id is empty when no school is set.
    plan.id = m_plan ? m_plan->id : QString();
    plan.schoolId = m_context.scope.schoolContext.schoolId().value_or(QString());
    plan.appliedToClassIds = markedClassIds();
    plan.createdAt = m_plan ? m_plan->createdAt : m_context.scope.app.clock->nowDateTime();
    // Set before the write starts, so that redraw() locks the form and the plan being written
    // cannot drift from what is shown.
    m_saving = true;
    redraw();
    core::async::startDetached(store(std::move(plan), !m_plan), logContext);
}

// Takes the plan by value, so the coroutine owns it and does not depend on the caller's variable
// while the write runs.
QCoro::Task<> PaymentPlanEditor::store(PaymentPlan plan, bool create)
{
    const core::async::Guard guard(this);
    auto writing = create ? m_context.service.createPlan(plan) : m_context.service.updatePlan(plan);
    auto saving = awaitSave(std::move(writing), texts::planSaved);
    const bool stored = co_await std::move(saving);
    if (!guard)
        co_return;
    m_saving = false;
    // A failed write keeps the page open with its entries, and redraw() unlocks the form and
    // button for another try.
    if (!stored) {
        redraw();
        co_return;
    }
    close();
}

} // namespace orvella::features::payments::plans
