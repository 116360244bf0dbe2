/*
 * Adds a class with mostly Kurdish and Arabic names, then pictures the year-end page and the print
 * page, and finally draws the student list as a PDF with both ways of shaping names. A promotion
 * is really carried out and then undone, so the later steps depend on that undo having finished.
 * The answers for the confirmation and print dialogs are queued before the action that asks for
 * them. The step from PDF to picture is shared with the payment scenes and relies on the pdftoppm
 * program.
 */
#include "SceneSupport.h"
#include "core/model/DataModel.h"
#include "core/paging/PagedQuery.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/EditModeProvider.h"
#include "features/admin/reports/PrintDialogSeam.h"
#include "features/admin/reports/PrintReportsPage.h"
#include "features/admin/reports/StudentListPdf.h"
#include "features/admin/year_end/ArchiveCard.h"
#include "features/admin/year_end/CleanupCard.h"
#include "features/admin/year_end/PromotionCard.h"
#include "features/admin/year_end/StudentPreview.h"
#include "features/admin/year_end/YearEndManagementPage.h"
#include "ui/BusyButton.h"
#include "ui/ConfirmationDialog.h"
#include "ui/MessageBar.h"

#include <QFile>
#include <QProcess>
#include <QScrollArea>

namespace orvella::tools {

namespace {

using features::admin::reports::NameShaping;
using features::admin::reports::PrintReportsPage;
using features::admin::reports::StudentListPdf;
using features::admin::year_end::YearEndManagementPage;
namespace field = model::field;

constexpr int yearEndSection = 6;
constexpr int printSection = 7;
const QString arabicClassId = QStringLiteral("screens-class-ar");
const QString arabicClassName = QStringLiteral("الصف السادس ب");
// Kurdish and Arabic names, with lam-alef after a joining letter and the Sorani letters ڵ ڕ ۆ ێ ە.
const QStringList arabicClassNames{
    QStringLiteral("بلال سلام"),     QStringLiteral("ڕێژنە سەلام"),    QStringLiteral("هەڤاڵ جەمال"),
    QStringLiteral("بێریڤان عومەر"), QStringLiteral("نور الهدى خالد"), QStringLiteral("ئاوات ڕەحیم"),
    QStringLiteral("گۆران ڵاوە"),    QStringLiteral("محمد الأمين"),    QStringLiteral("ژیلا ئەحمەد"),
    QStringLiteral("فاطمة الزهراء"), QStringLiteral("Aso Kamal"),      QStringLiteral("شێرکۆ بێکەس"),
};

// Index 0 gives DEM-60170000, index 1 DEM-60170041 and the last of the twelve, index 11,
// DEM-60170451. The range lies apart from the codes of the student scenes, which start at
// 40170000.
QString fixedCode(int index)
{
    return QStringLiteral("DEM-%1").arg(60170000 + index * 41, 8, 10, QLatin1Char('0'));
}

} // namespace

// The class is written together with its students, because each student repeats the class id and
// name and the pages choose the class by that id.
void addYearEndSceneDocuments(cloud::WriteBatch &batch, const cloud::Timestamp &now)
{
    batch.set(
        cloud::CollectionPath::parse(model::collection::classes).document(arabicClassId),
        {{field::name, arabicClassName}, {field::schoolId, QStringLiteral("DEM")}, {field::createdAt, now}});
    const auto students = cloud::CollectionPath::parse(model::collection::students);
    for (int i = 0; i < arabicClassNames.size(); ++i)
        batch.set(students.document(QStringLiteral("screens-ar-student-%1").arg(i + 1)),
                  {{field::studentName, arabicClassNames.at(i)},
                   {field::studentNameLower, arabicClassNames.at(i).toLower()},
                   {field::classId, arabicClassId},
                   {field::className, arabicClassName},
                   {field::studentAccessCode, fixedCode(i)},
                   {field::linkedParentUids, cloud::ValueArray{}},
                   {field::status, model::studentStatus::active},
                   {field::schoolId, QStringLiteral("DEM")},
                   {field::createdAt, now}});
}

// Takes the whole PDF as bytes and throws if it cannot be written or rendered. The path must end
// in a four-character suffix such as .png, as exactly four characters are cut off:
// 38_pdf_first_page.png gives 38_pdf_first_page.pdf, which stays beside the picture.
void renderFirstPage(const QByteArray &pdf, const QString &pngPath)
{
    const QString pdfPath = pngPath.chopped(4) + QStringLiteral(".pdf");
    QFile file(pdfPath);
    // Comparing the sizes also catches a short write, which would leave a cut-off PDF.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        throw std::runtime_error("could not write " + pdfPath.toStdString());
    // Closing flushes what QFile still buffers; otherwise pdftoppm could read an incomplete file.
    file.close();
    QProcess pdftoppm;
    // pdftoppm adds .png to the name by itself, so it gets the path without the ending. With
    // -singlefile it leaves out the page number, and the result lands exactly at pngPath. The
    // options -f 1 and -l 1 limit it to the first page, at 110 dots per inch.
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-f"),
                    QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                    QStringLiteral("-singlefile"), pdfPath, pngPath.chopped(4)});
    // The wait fails both when the program could not be started and when it runs for more than 60
    // seconds, so a missing pdftoppm ends here too.
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0)
        throw std::runtime_error("pdftoppm could not render " + pdfPath.toStdString());
}

void renderYearEndScenes(const Scene &scene)
{
    features::admin::AdminPanelPage &panel = scene.panel;
    panel.editMode().setEditMode(true);
    panel.selectSection(yearEndSection);
    YearEndManagementPage *page = nullptr;
    waitFor(
        [&] {
            return (page = qobject_cast<YearEndManagementPage *>(panel.sectionPage())) && !page->isLoading();
        },
        "the year-end page");
    auto *promotion = page->promotionCard();
    auto *archive = page->archiveCard();
    promotion->chooseSource(QStringLiteral("dem-class-1"));
    promotion->chooseTarget(QStringLiteral("dem-class-2"));
    archive->chooseClass(arabicClassId);
    // The two previews load independently, and the pictures below show both cards, so neither may
    // still be empty.
    waitFor([&] { return promotion->preview()->loadedCount() > 0 && archive->preview()->loadedCount() > 0; },
            "both previews");
    QTest::qWait(500); // the section's fade-in
    scene.save(QStringLiteral("30_year_end"), nullptr);
    find<QScrollArea>(page, "yearEndScroll")->ensureWidgetVisible(archive->preview());
    scene.save(QStringLiteral("31_year_end_archive"), nullptr);
    find<QScrollArea>(page, "yearEndScroll")->ensureWidgetVisible(page->cleanupCard());
    scene.save(QStringLiteral("32_year_end_cleanup"), nullptr);

    // The first call is only for the picture of the question; its dialog is closed without a yes.
    promotion->promote();
    QDialog *dialog = shownDialog(promotion, "confirmationDialog");
    scene.save(QStringLiteral("33_dialog_promotion"), dialog);
    closeDialog(dialog);
    // The button is enabled again once the first attempt has ended, and only then is the promotion
    // started a second time.
    waitFor([&] { return promotion->actionButton()->isEnabled(); }, "the promotion's end");

    // A promotion carried out, its "Undo" offered, then taken: the demo school is as it was.
    ui::ConfirmationDialog::answerNextWith(true);
    // The answer queued above takes the place of the dialog, so this call goes ahead and there is
    // no dialog to wait for or close.
    promotion->promote();
    ui::MessageBar *bar = nullptr;
    waitFor([&] { return (bar = ui::MessageBar::of(page)) && !bar->currentActionLabel().isEmpty(); },
            "the promotion's message");
    scene.save(QStringLiteral("34_promotion_undo"), nullptr);
    // The message's action is the undo. Students showing again in the source class's preview are
    // taken as the sign that it is done.
    bar->triggerAction();
    waitFor([&] { return promotion->preview()->loadedCount() > 0; }, "the undone promotion");
    bar->clear();

    page->cleanupCard()->requestCleanup();
    dialog = shownDialog(page->cleanupCard(), "confirmationDialog");
    scene.save(QStringLiteral("35_dialog_cleanup"), dialog);
    closeDialog(dialog);

    panel.selectSection(printSection);
    PrintReportsPage *print = nullptr;
    waitFor(
        [&] {
            return (print = qobject_cast<PrintReportsPage *>(panel.sectionPage())) && !print->isLoading();
        },
        "the print page");
    print->selectClass(arabicClassId);
    QTest::qWait(500);
    scene.save(QStringLiteral("36_print_reports"), nullptr);
    // No printer here: the dialog is answered, so that nothing is saved or opened.
    features::admin::reports::PrintDialogSeam::answerNextWith(
        {features::admin::reports::PrintDialogSeam::Result::Cancelled, {}});
    // The picture that follows is taken before any wait, to catch the page while it is still
    // generating.
    print->generate();
    scene.save(QStringLiteral("37_print_reports_generating"), nullptr);
    waitFor([&] { return !print->isGenerating(); }, "the generated list");
    features::admin::reports::PrintDialogSeam::clearPreparedAnswers();
    panel.editMode().setEditMode(false);

    // The list as printed, in both ways of shaping the names, to compare them on the page.
    const QString firstPage =
        scene.filePath ? scene.filePath(QStringLiteral("38_pdf_first_page.png")) : QString();
    // Past this point filePath is known to be set, which is why the last line can call it without
    // a check.
    if (firstPage.isEmpty())
        return;
    QList<features::admin::reports::ReportRow> rows;
    // The same index and code function as in the seeding, so each printed row carries the code
    // stored for that student.
    for (int i = 0; i < arabicClassNames.size(); ++i)
        rows.append({arabicClassNames.at(i), arabicClassName, fixedCode(i)});
    // The time of generation is a fixed date, so the printed line does not change from run to run.
    const features::admin::reports::StudentList list{
        StudentListPdf::title(false, arabicClassName),
        StudentListPdf::generatedLine(QDateTime(QDate(2026, 12, 16), QTime(10, 30))), rows};
    const QString family = StudentListPdf::loadFont().family.value_or(QString());
    // Both documents get the same list and font family, so any difference between the two pictures
    // comes from the shaping alone.
    renderFirstPage(StudentListPdf::build(list, family, NameShaping::Platform), firstPage);
    renderFirstPage(StudentListPdf::build(list, family, NameShaping::Manual),
                    scene.filePath(QStringLiteral("39_pdf_first_page_manual_shaping.png")));
}

} // namespace orvella::tools
