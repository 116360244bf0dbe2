/*
 * Takes the admin panel's classes section through its views and dialogs and saves a picture of
 * each, numbered 11 to 17. The plain view is taken first, with edit mode off; the rest follow with
 * it on. The steps share one page and its first class card, so each dialog is closed before the
 * next click. Edit mode is switched off again at the end.
 */
#include "SceneSupport.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/EditModeProvider.h"
#include "features/admin/classes/ClassCard.h"
#include "features/admin/classes/ClassesPage.h"
#include "features/admin/classes/ClassesTab.h"
#include "features/admin/classes/SubjectsTab.h"

#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace orvella::tools {

namespace {

using features::admin::classes::ClassCard;
using features::admin::classes::ClassesPage;

// Must agree with the panel's own numbering of its sections.
constexpr int classesSection = 1;

} // namespace

void renderClassScenes(const Scene &scene)
{
    features::admin::AdminPanelPage &panel = scene.panel;
    panel.editMode().setEditMode(false);
    panel.selectSection(classesSection);
    ClassesPage *page = nullptr;
    waitFor(
        [&] {
            // The page is assigned inside the condition, so it is looked up afresh until the right
            // type is shown. Requiring a card also makes the later first() valid.
            return (page = qobject_cast<ClassesPage *>(panel.sectionPage())) &&
                   !page->classesTab()->isLoading() && !page->classesTab()->cards().isEmpty();
        },
        "the classes page");
    QTest::qWait(500); // the section's fade-in
    scene.save(QStringLiteral("11_classes_view"), nullptr);

    panel.editMode().setEditMode(true);
    scene.save(QStringLiteral("12_classes_edit"), nullptr);

    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    QDialog *dialog = shownDialog(page, "addClassDialog");
    scene.save(QStringLiteral("13_dialog_add_class"), dialog);
    closeDialog(dialog);

    // The dialogs of one class open from the buttons of its card.
    ClassCard *card = page->classesTab()->cards().first();
    auto clickOnCard = [&](const char *button) {
        QTest::mouseClick(find<QToolButton>(card, button), Qt::LeftButton);
    };
    clickOnCard("editButton");
    dialog = shownDialog(page, "renameClassDialog");
    scene.save(QStringLiteral("14_dialog_rename_class"), dialog);
    closeDialog(dialog);

    // The card is used again after this dialog, so the deletion must not be confirmed here.
    clickOnCard("deleteButton");
    dialog = shownDialog(page, "confirmationDialog");
    scene.save(QStringLiteral("15_dialog_delete_class"), dialog);
    closeDialog(dialog);

    clickOnCard("assignButton");
    dialog = shownDialog(page, "assignSubjectsDialog");
    scene.save(QStringLiteral("16_dialog_assign_subjects"), dialog);
    closeDialog(dialog);

    find<QTabBar>(page, "classesTabs")->setCurrentIndex(1);
    // The subjects tab is tested for null as well, since it need not exist right after the switch.
    waitFor([&] { return page->subjectsTab() && !page->subjectsTab()->cards().isEmpty(); },
            "the subjects tab");
    scene.save(QStringLiteral("17_subjects_edit"), nullptr);
    panel.editMode().setEditMode(false);
}

} // namespace orvella::tools
