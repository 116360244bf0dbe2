/*
 * Takes the pictures of the payment plans: the plan tab, the class plan editor with its class
 * dialog, and the private plan editor. A third plan is first written straight to the store,
 * because the scene waits for three cards. The class plan editor is filled in like a user would
 * and left with the back button. The private one is built here from its own services and placed in
 * the page's stack, then deleted before those services go. The tabs, the prepared dates and edit
 * mode are reset at the end for later scenes.
 */
#include "SceneSupport.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolDataService.h"
#include "features/AppContext.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/AdminScope.h"
#include "features/admin/EditModeProvider.h"
#include "features/payments/PaymentContext.h"
#include "features/payments/PaymentManagementPage.h"
#include "features/payments/plans/PaymentPlanEditor.h"
#include "features/payments/plans/PaymentPlanList.h"
#include "features/payments/plans/PlanForm.h"
#include "features/payments/plans/PrivatePlanEditor.h"
#include "ui/AmountField.h"
#include "ui/BusyButton.h"
#include "ui/DatePicker.h"
#include "ui/FloatingActionButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

namespace orvella::tools {

namespace {

using features::payments::PaymentManagementPage;
using features::payments::plans::PaymentPlanEditor;
using features::payments::plans::PlanForm;
using features::payments::plans::PrivatePlanEditor;

// An index in the panel's own order of sections, which it has to match.
constexpr int paymentsSection = 4;
const QString transportPlanId = QStringLiteral("screens-plan-transport");

// A third plan beside the demo school's two, in dinars and for no class yet, so that the class of
// Arabic names stays free to be chosen.
void addTransportPlan(features::AppContext &context)
{
    // Midnight local time on a fixed day, so the dates in the pictures do not depend on when they
    // are taken.
    const auto at = [](int year, int month, int day) {
        return cloud::Value(cloud::Timestamp::fromDateTime(QDateTime(QDate(year, month, day), QTime(0, 0))));
    };
    // Three of these make the plan's total of 750000; change the amount and the total together.
    const auto installment = [](cloud::Value due) {
        return cloud::Value(cloud::ValueMap{{model::field::amount, cloud::Value(250000.0)},
                                            {model::field::dueDate, std::move(due)}});
    };
    // run() finishes the write before returning, so the plan is in the store before the section is
    // opened.
    run(context.store->set(
        cloud::CollectionPath::fromSegments(
            {model::collection::schools, QStringLiteral("DEM"), model::collection::paymentPlans})
            .document(transportPlanId),
        {{model::field::planName, cloud::Value(QStringLiteral("نقل الطلاب"))},
         {model::field::schoolId, cloud::Value(QStringLiteral("DEM"))},
         {model::field::totalAmount, cloud::Value(750000.0)},
         {model::field::currency, cloud::Value(QStringLiteral("IQD"))},
         {model::field::installments,
          cloud::Value(cloud::ValueArray{installment(at(2027, 1, 10)), installment(at(2027, 3, 10)),
                                         installment(at(2027, 5, 10))})},
         {model::field::appliedToClassIds, cloud::Value(cloud::ValueArray{})},
         {model::field::createdAt,
          cloud::Value(cloud::Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 16), QTime(11, 0))))}}));
}

// Sends key events instead of calling setText(), which would not emit textEdited(). The selection
// comes first so that the typing replaces what the field held.
void typeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClicks(field, text);
}

void scrollTo(QWidget *page, QWidget *target)
{
    QTest::qWait(100); // the rows just made are laid out first
    // Leaves 24 pixels above or below the target and no margin at the sides.
    find<QScrollArea>(page, "planPageScroll")->ensureWidgetVisible(target, 0, 24);
}

} // namespace

void renderPlanScenes(const Scene &scene)
{
    features::admin::AdminPanelPage &panel = scene.panel;
    addTransportPlan(scene.context);
    panel.editMode().setEditMode(true);
    panel.selectSection(paymentsSection);
    PaymentManagementPage *page = nullptr;
    waitFor(
        [&] {
            // The demo school's two plans and the transport plan make three; more are accepted.
            // The page is assigned inside the condition, once the section shows the right type.
            return (page = qobject_cast<PaymentManagementPage *>(panel.sectionPage())) &&
                   page->planList()->cards().size() >= 3;
        },
        "the plan list");
    // The section page is kept between scenes: an earlier scene may have left another tab chosen.
    page->selectTab(PaymentManagementPage::PlansIndex);
    QTest::qWait(500); // the section's fade-in
    scene.save(QStringLiteral("70_plans_tab"), nullptr);

    // A new plan of four installments, two of them on one day.
    QTest::mouseClick(find<ui::FloatingActionButton>(page, "addClassPlanButton"), Qt::LeftButton);
    PaymentPlanEditor *editor = nullptr;
    waitFor(
        [&] {
            // The cast gives null until the click has opened the editor, and the form may be
            // filled only after its loading has ended.
            return (editor = qobject_cast<PaymentPlanEditor *>(page->fullPage())) && !editor->isLoading();
        },
        "the plan editor");
    PlanForm *form = editor->form();
    typeInto(form->nameField(), QStringLiteral("Books and uniforms 2027"));
    typeInto(form->totalField(), QStringLiteral("1000000"));
    form->currencyBox()->setCurrentText(QStringLiteral("IQD"));
    // The count makes the rows 0 to 3 that the loop below fills, so it must be typed before the
    // loop.
    typeInto(form->countField(), QStringLiteral("4"));
    const QList<QDate> days{QDate(2027, 1, 15), QDate(2027, 3, 1), QDate(2027, 3, 1), QDate(2027, 5, 15)};
    for (int row = 0; row < days.size(); ++row) {
        // The last row's amount is left untyped. The three others take 750000 of the total of
        // 1000000, which leaves 250000 for it.
        if (row + 1 < days.size())
            typeInto(form->amountField(row), QStringLiteral("250000"));
        // The answer has to be ready before the click, because the click is what asks for the
        // date.
        ui::DatePicker::answerNextWith(days.at(row));
        QTest::mouseClick(form->dueDateBox(row), Qt::LeftButton);
    }
    scene.save(QStringLiteral("71_plan_editor"), nullptr);
    scrollTo(editor, editor->saveButton());
    scene.save(QStringLiteral("71_plan_editor_installments"), nullptr);

    scrollTo(editor, editor->selectClassesButton());
    QTest::mouseClick(editor->selectClassesButton(), Qt::LeftButton);
    QDialog *dialog = shownDialog(editor, "selectClassesDialog");
    // The year-end scenes' class of Kurdish and Arabic names is in no plan.
    find<QCheckBox>(dialog, "classCheck_screens-class-ar")->setChecked(true);
    scene.save(QStringLiteral("72_dialog_select_classes"), dialog);
    closeDialog(dialog);
    // The editor is left without pressing save, so the new plan is not added to the store. No full
    // page means that the tabs show again.
    QTest::mouseClick(editor->backButton(), Qt::LeftButton);
    waitFor([&] { return page->fullPage() == nullptr; }, "the tabs after the plan editor");

    // A first private plan starts as a copy of the class plan.
    const std::unique_ptr<core::SchoolDataService> schoolData =
        std::make_unique<core::SchoolDataService>(*scene.context.store);
    // The scope is given the data service declared just above it. As locals are destroyed in
    // reverse order, the service outlives the scope and the payment context built on it.
    features::admin::AdminScope privateScope{scene.context, panel.editMode(), *scene.context.schoolContext,
                                             *schoolData};
    features::payments::PaymentContext payments{
        privateScope,
        features::payments::PaymentService(*scene.context.store, *scene.context.auth,
                                           *scene.context.schoolContext, scene.context.clock),
        {}};
    const QList<features::payments::PaymentStudent> firstGrade =
        run(payments.service.fetchStudentsOfClass(QStringLiteral("dem-class-1")));
    // first() needs a list that is not empty; the error names the missing demo data instead.
    if (firstGrade.isEmpty())
        throw std::runtime_error("the demo school's first grade has no students");
    const features::payments::PaymentStudent student = firstGrade.first();
    const features::payments::StudentPaymentDetails details =
        run(payments.service.getStudentPaymentDetails(student));
    // Shown where the frame shows its full pages: over the tabs.
    auto *pages = page->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Created without a parent; addWidget() makes the stack its owner.
    auto *privateEditor = new PrivatePlanEditor(payments, student, details);
    pages->addWidget(privateEditor);
    pages->setCurrentWidget(privateEditor);
    scene.save(QStringLiteral("73_private_plan_editor"), nullptr);
    // Deleted here because the stack would otherwise keep it after this function, when the payment
    // context and the services it was built on are gone. Deleting the widget also takes it out of
    // the stack.
    delete privateEditor;
    // Shows the stack's first page again, so that the tabs are back for later scenes.
    pages->setCurrentIndex(0);
    // A prepared date that was not used would otherwise answer the next picker opened by another
    // scene.
    ui::DatePicker::clearPreparedAnswers();
    panel.editMode().setEditMode(false);
}

} // namespace orvella::tools
