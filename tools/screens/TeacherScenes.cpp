/*
 * Saves pictures of the teachers page: its list in both modes, its dialogs, the assignment and
 * moderator tabs, and the error shown when a query lacks its index. To get there it changes two
 * things outside the page, the moderator flag of one teacher and the store that the context points
 * to. Both are set back at the end, and the store has to come first because the flag is written
 * through it.
 */
#include "DemoSchool.h"
#include "SceneSupport.h"
#include "cloud/CloudError.h"
#include "cloud/ForwardingDocumentStore.h"
#include "core/model/DataModel.h"
#include "features/AppContext.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/EditModeProvider.h"
#include "features/admin/teachers/ModeratorsTab.h"
#include "features/admin/teachers/TeacherAssignmentsTab.h"
#include "features/admin/teachers/TeacherListTab.h"
#include "features/admin/teachers/TeacherRow.h"
#include "features/admin/teachers/TeachersPage.h"
#include "ui/AsyncContent.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

namespace orvella::tools {

namespace {

using features::admin::teachers::TeachersPage;

constexpr int teachersSection = 3;

// Waits for rows, not just for the page, because the caller takes the first row without checking.
// It cannot serve the index error scene, where the list ends in an error instead of rows.
TeachersPage *openTeachers(features::admin::AdminPanelPage &panel)
{
    panel.selectSection(teachersSection);
    TeachersPage *page = nullptr;
    waitFor(
        [&] {
            return (page = qobject_cast<TeachersPage *>(panel.sectionPage())) && page->listTab() &&
                   !page->listTab()->rows().isEmpty();
        },
        "the teachers page");
    QTest::qWait(500); // the section's fade-in
    return page;
}

} // namespace

// Needs at least one teacher account in the demo school, since the first result of the query is
// used directly.
void renderTeacherScenes(const Scene &scene)
{
    features::admin::AdminPanelPage &panel = scene.panel;
    // One moderator, so that the moderators' tab shows both of its parts.
    const QString moderatorId =
        run(scene.context.store->getQuery(
                // The school's own: the rules let an administrator list only its school's accounts.
                cloud::Query(cloud::CollectionPath::parse(model::collection::users))
                    .where(model::field::schoolId, cloud::FilterOp::Equal,
                           cloud::Value(DemoSchool::schoolId()))
                    .where(model::field::role, cloud::FilterOp::Equal, cloud::Value(model::role::teacher))
                    .limit(1)))
            .first()
            .id();
    // Done before the page is opened, so that the moderators tab already finds this teacher when
    // it loads.
    run(scene.context.store->update(
        cloud::CollectionPath::parse(model::collection::users).document(moderatorId),
        {{model::field::isModerator, cloud::Value(true)}}));

    panel.editMode().setEditMode(false);
    TeachersPage *page = openTeachers(panel);
    scene.save(QStringLiteral("60_teachers_view"), nullptr);
    panel.editMode().setEditMode(true);
    scene.save(QStringLiteral("61_teachers_edit"), nullptr);

    QTest::mouseClick(static_cast<QPushButton *>(page->listTab()->addButton()), Qt::LeftButton);
    QDialog *dialog = shownDialog(page, "addTeacherDialog");
    scene.save(QStringLiteral("62_dialog_add_teacher"), dialog);
    closeDialog(dialog);

    auto *row = page->listTab()->rows().first();
    QTest::mouseClick(find<QToolButton>(row, "editButton"), Qt::LeftButton);
    dialog = shownDialog(page, "editTeacherDialog");
    scene.save(QStringLiteral("63_dialog_edit_teacher"), dialog);
    closeDialog(dialog);

    // The row is fetched again, because the earlier pointer would dangle if the list had rebuilt
    // its rows since the edit dialog.
    row = page->listTab()->rows().first();
    QTest::mouseClick(find<QToolButton>(row, "deleteButton"), Qt::LeftButton);
    dialog = shownDialog(page, "confirmationDialog");
    scene.save(QStringLiteral("64_dialog_delete_teacher"), dialog);
    closeDialog(dialog);

    page->selectTab(TeachersPage::AssignIndex);
    auto *assignments = page->assignmentsTab();
    waitFor([&] { return !assignments->isLoading(); }, "the assignments tab");
    // Item 0 can be read only once the box is filled, hence the wait above; an empty box would
    // give an empty id.
    assignments->selectTeacher(assignments->teacherBox()->itemData(0).toString());
    scene.save(QStringLiteral("65_teacher_assignments"), nullptr);

    page->selectTab(TeachersPage::ModeratorsIndex);
    auto *moderators = page->moderatorsTab();
    waitFor([&] { return !moderators->isLoading() && !moderators->moderators().isEmpty(); },
            "the moderators tab");
    scene.save(QStringLiteral("66_teacher_moderators"), nullptr);

    // A project without the teachers' index: the page as the administrator would meet it.
    cloud::DocumentStore *real = scene.context.store;
    // Wraps the real store and lives on this function's stack, so the context must point back to
    // the real one before the function returns.
    MissingIndexStore failing(
        *real, QStringLiteral("The query requires an index: users (role ASC, schoolId ASC, fullName ASC)."));
    scene.context.store = &failing;
    // Leaving the section and coming back makes the page load anew, this time through the failing
    // store.
    panel.selectSection(0);
    panel.selectSection(teachersSection);
    waitFor(
        [&] {
            // Looked up afresh on each try, since the page pointer from the earlier scenes may no
            // longer be the one on show.
            auto *failed = qobject_cast<TeachersPage *>(panel.sectionPage());
            return failed && failed->listTab()->content()->state() == ui::AsyncContent::State::Error;
        },
        "the teachers' index error");
    QTest::qWait(500);
    scene.save(QStringLiteral("67_teachers_index_error"), nullptr);
    // The real store returns first, then the section showing the error is left, and only then is
    // the moderator flag cleared, so that the update does not go through the failing store.
    scene.context.store = real;
    panel.selectSection(0);
    run(scene.context.store->update(
        cloud::CollectionPath::parse(model::collection::users).document(moderatorId),
        {{model::field::isModerator, cloud::Value(false)}}));
    panel.editMode().setEditMode(false);
}

} // namespace orvella::tools
