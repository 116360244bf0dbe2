/*
 * Fills one class with 25 more active students and another with four archived ones, then walks the
 * students page and saves its lists and dialogs. Seeding and rendering share the class id and the
 * list of archived names, so a change to either affects both halves. Rendering needs the seeded
 * documents in the store and works in edit mode, which it switches off again at the end. Each
 * dialog is closed before the next one is opened, and none of them is submitted here.
 */
#include "SceneSupport.h"
#include "core/model/DataModel.h"
#include "core/model/Student.h"
#include "core/paging/PagedQuery.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/EditModeProvider.h"
#include "features/admin/students/StudentsPage.h"

#include <QLabel>
#include <optional>

namespace orvella::tools {

namespace {

using features::admin::students::StudentsPage;
namespace field = model::field;

constexpr int studentsSection = 2;
// The demo school's first class, grown to 45 so that the list has more than two pages.
const QString bigClassId = QStringLiteral("dem-class-1");
// Stored in every added student beside the class id, so it should match the name that the class
// itself carries.
const QString bigClassName = QStringLiteral("Grade 1 A");
// Must not exceed the length of extraNames, which is read by index up to this count; both are 25
// now. It is also the first code index of the archived students, which keeps their codes apart
// from the active ones.
constexpr int extraStudents = 25;

const QStringList extraNames{
    QStringLiteral("Aso Kamal"), QStringLiteral("بێریڤان عومەر"), QStringLiteral("Darya Nouri"),
    QStringLiteral("حسين عبدالله"), QStringLiteral("Goran Latif"), QStringLiteral("Helin Sabir"),
    QStringLiteral("ئاوات ڕەحیم"), QStringLiteral("Kawa Hamid"), QStringLiteral("Lavin Qadir"),
    QStringLiteral("سارا إبراهيم"), QStringLiteral("Nali Anwar"), QStringLiteral("Peshawa Hussein"),
    QStringLiteral("ڕێژنە سەلام"), QStringLiteral("Sakar Majid"), QStringLiteral("Taban Rauf"),
    QStringLiteral("نور الهدى خالد"), QStringLiteral("Warvin Saeed"), QStringLiteral("Xalid Osman"),
    QStringLiteral("Yad Ismail"), QStringLiteral("زانیار فەتاح"), QStringLiteral("Zhilwan Bakr"),
    QStringLiteral("Alan Mustafa"), QStringLiteral("Bestun Nuri"), QStringLiteral("Chra Tahir"),
    // Long enough to show how a row copes with a name that does not fit.
    QStringLiteral("Muhammad Abdulrahman Karim Al-Barzanji")};
// The archived scene waits for exactly as many students as there are names here, so any other
// archived student listed on that tab would keep the wait from being met.
const QStringList archivedNames{QStringLiteral("Dilovan Haji"), QStringLiteral("روناك سليمان"),
                                QStringLiteral("Shwan Aziz"), QStringLiteral("هەڤاڵ جەمال")};

// Eight characters from the alphabet of real codes, fixed so that the pictures do not change.
// Codes in the application's format that stay the same from run to run, so pictures compare.
QString fixedCode(int index)
{
    // Index 0 gives DEM-40170000 and index 1 gives DEM-40170037. The last archived student has
    // index 28 and gets DEM-40171036, well below the codes of the year-end scenes, which start at
    // 60170000.
    return QStringLiteral("DEM-%1").arg(40170000 + index * 37, 8, 10, QLatin1Char('0'));
}

// The first four parameters are all strings, so a swapped pair would still compile: name, class
// id, class name, status. Lower-casing changes only the names in Latin letters, as Arabic script
// has no case.
cloud::ValueMap student(const QString &name, const QString &classId, const QString &className,
                        const QString &status, int index, const cloud::Timestamp &now)
{
    return {{field::studentName, name},
            {field::studentNameLower, name.toLower()},
            {field::classId, classId},
            {field::className, className},
            {field::studentAccessCode, fixedCode(index)},
            {field::studentCodeGeneratedAt, now},
            {field::linkedParentUids, cloud::ValueArray{}},
            {field::status, status},
            {field::schoolId, QStringLiteral("DEM")},
            {field::createdAt, now},
            {field::studentBio, QString()},
            {field::studentProfilePictureUrl, QString()}};
}

} // namespace

// The document ids are fixed and count from 1, so seeding again addresses the same documents
// instead of adding more students.
void addStudentSceneDocuments(cloud::WriteBatch &batch, const cloud::Timestamp &now)
{
    const auto students = cloud::CollectionPath::parse(model::collection::students);
    for (int i = 0; i < extraStudents; ++i)
        batch.set(students.document(QStringLiteral("screens-student-%1").arg(i + 1)),
                  student(extraNames.at(i), bigClassId, bigClassName, model::studentStatus::active, i, now));
    for (int i = 0; i < archivedNames.size(); ++i) {
        // The code index continues after the active students, from 25 to 28, so no code is given
        // out twice.
        cloud::ValueMap data =
            student(archivedNames.at(i), QStringLiteral("dem-class-6"), QStringLiteral("Grade 6 A"),
                    model::studentStatus::archived, extraStudents + i, now);
        // Only archived students carry this time, so it is added here and not in student().
        data.insert(field::archivedAt, now);
        batch.set(students.document(QStringLiteral("screens-archived-%1").arg(i + 1)), data);
    }
}

void renderStudentScenes(const Scene &scene)
{
    features::admin::AdminPanelPage &panel = scene.panel;
    panel.editMode().setEditMode(true);
    panel.selectSection(studentsSection);
    StudentsPage *page = nullptr;
    // Both conditions are needed: the section may not show its page yet, and a page that is there
    // may still be loading.
    waitFor([&] { return (page = qobject_cast<StudentsPage *>(panel.sectionPage())) && !page->isLoading(); },
            "the students page");
    page->selectClass(bigClassId);
    core::PagedQuery &active = page->pager(StudentsPage::ActiveTab);
    waitFor([&] { return !active.documents().isEmpty(); }, "the class's students");
    QTest::qWait(500); // the section's fade-in
    scene.save(QStringLiteral("20_students_active_edit"), nullptr);

    page->addStudent();
    QDialog *dialog = shownDialog(page, "addStudentDialog");
    scene.save(QStringLiteral("21_dialog_add_student"), dialog);
    closeDialog(dialog);

    // A copy, not a reference, so it stays valid for the access code dialog even if the pager's
    // list changes in the meantime.
    const cloud::DocumentSnapshot first = active.documents().first();
    page->editStudent(model::Student::fromSnapshot(first));
    dialog = shownDialog(page, "editStudentDialog");
    scene.save(QStringLiteral("22_dialog_edit_student"), dialog);
    closeDialog(dialog);

    page->openAccessCode(first);
    dialog = shownDialog(page, "accessCodeDialog");
    // The label exists from the start but is hidden until there is a code to show, so its
    // visibility is what tells that the dialog is ready.
    waitFor([&] { return find<QLabel>(dialog, "codeText")->isVisible(); }, "the access code");
    scene.save(QStringLiteral("23_dialog_access_code"), dialog);
    closeDialog(dialog);

    // Only the students loaded so far are looked at. The ones added above have no linked parents,
    // so the match must be another student of the class; without one the run stops with an error.
    std::optional<cloud::DocumentSnapshot> withParent;
    for (const cloud::DocumentSnapshot &document : active.documents()) {
        if (!model::Student::fromSnapshot(document).linkedParentUids.isEmpty()) {
            withParent = document;
            break;
        }
    }
    if (!withParent)
        throw std::runtime_error("the screens tool found no student with a parent");
    page->openParents(*withParent);
    dialog = shownDialog(page, "parentsDialog");
    // The dialog opens before its entries are there, so the wait repeats the lookup until one is
    // found.
    waitFor([&] { return find<QWidget>(dialog, "parentEntry") != nullptr; }, "the linked parents");
    scene.save(QStringLiteral("24_dialog_parents"), dialog);
    closeDialog(dialog);

    page->selectTab(StudentsPage::ArchivedTab);
    core::PagedQuery &archived = page->pager(StudentsPage::ArchivedTab);
    waitFor([&] { return archived.documents().size() == archivedNames.size(); }, "the archived students");
    scene.save(QStringLiteral("25_students_archived"), nullptr);

    page->unarchiveStudent(model::Student::fromSnapshot(archived.documents().first()));
    dialog = shownDialog(page, "unarchiveDialog");
    scene.save(QStringLiteral("26_dialog_unarchive_student"), dialog);
    closeDialog(dialog);
    // Edit mode belongs to the panel and outlives this page, so it is reset for whatever is
    // rendered next.
    panel.editMode().setEditMode(false);
}

} // namespace orvella::tools
