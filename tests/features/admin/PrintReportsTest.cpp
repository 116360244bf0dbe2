/*
 * Checks student list reports from single letters up to the saved PDF: Arabic letter shaping, file
 * names made from class names, the document's text and pages, and the page that prints or saves
 * it. PDFs are read back with the command-line tools pdftotext and pdfinfo, which must be
 * installed, so the tests judge what a reader gets. The page tests never open a real print dialog:
 * they prepare its answer before calling generate(), then look at the folder, the opened URLs and
 * the last message. The report folder and the prepared answers live outside the fixture, so
 * SetUp() sets them and TearDown() resets them.
 */
#include "SectionFixture.h"
#include "features/admin/reports/ArabicShaping.h"
#include "features/admin/reports/PrintDialogSeam.h"
#include "features/admin/reports/PrintReportsPage.h"
#include "features/admin/reports/ReportFile.h"
#include "features/admin/reports/ReportFileName.h"
#include "features/admin/reports/StudentListPdf.h"
#include "ui/MessageBar.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace orvella;
using namespace orvella::features::admin;
using namespace orvella::features::admin::reports;
namespace field = model::field;

namespace {

// Spells expected text as code units, because presentation forms look like the ordinary letters on
// screen and a mistake in a literal would be hard to see.
QString codes(std::initializer_list<char16_t> units)
{
    QString text;
    for (const char16_t unit : units)
        text.append(QChar(unit));
    return text;
}

TEST(ArabicShapingTest, WritesEachLetterInTheFormItsNeighboursCallFor)
{
    struct Case {
        const char *what;
        QString input;
        QString expected;
    };
    // Expected units stand in reading order, first letter first. For "بلال", beh starts the word
    // (0xFE91), lam and alef merge into one final ligature (0xFEFC), and the last lam stands alone
    // (0xFEDD) because alef does not join onwards: four letters become three units.
    const QList<Case> cases{
        {"Latin stays as it is", QStringLiteral("Sara Ali 3"), QStringLiteral("Sara Ali 3")},
        {"initial, medial, final", QStringLiteral("علي"), codes({0xFECB, 0xFEE0, 0xFEF2})},
        {"a non-joining letter starts the next anew", QStringLiteral("أحمد"),
         codes({0xFE83, 0xFEA3, 0xFEE4, 0xFEAA})},
        {"lam-alef after a joining letter is final", QStringLiteral("بلال"), codes({0xFE91, 0xFEFC, 0xFEDD})},
        {"lam-alef after seen is final", QStringLiteral("سلام"), codes({0xFEB3, 0xFEFC, 0xFEE1})},
        {"every lam-alef pair after a joining letter", QStringLiteral("بلآ بلأ بلإ"),
         codes({0xFE91, 0xFEF6, ' ', 0xFE91, 0xFEF8, ' ', 0xFE91, 0xFEFA})},
        {"two pairs alone stay isolated", QStringLiteral("لالا"), codes({0xFEFB, 0xFEFB})},
        {"words are shaped apart", QStringLiteral("بب بب"), codes({0xFE91, 0xFE90, ' ', 0xFE91, 0xFE90})},
        {"tatweel is kept and joins", QStringLiteral("بـب"), codes({0xFE91, 0x0640, 0xFE90})},
        {"Sorani letters without forms are copied", QStringLiteral("ڕۆژ"), codes({0x0695, 0xFBD9, 0xFB8A})},
        {"peh before yeh with v", QStringLiteral("پێ"), codes({0xFB58, 0x06CE})},
        {"hamza has one form", QStringLiteral("ء"), codes({0xFE80})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shapeArabicName(c.input), c.expected);
    }
    // Latin letters and digits do not count as Arabic, while one Kurdish letter among Latin ones
    // is enough.
    EXPECT_FALSE(containsArabicLetters(QStringLiteral("Sara Ali 3")));
    EXPECT_TRUE(containsArabicLetters(QStringLiteral("Sara ڵ")));
}

TEST(ReportFileNameTest, NoClassNameLeavesTheFolderOrFails)
{
    // Separators, reserved characters and blanks become underscores, and dots and blanks at the
    // ends are dropped. "../x" thus keeps "_x", which after the prefix gives two underscores. When
    // nothing is left, as with "..." or an empty name, "class" stands in. Kurdish letters stay as
    // they are.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("Grade 1 A"), QStringLiteral("student_list_Grade_1_A.pdf")},
        {QStringLiteral("../x"), QStringLiteral("student_list__x.pdf")},
        {QStringLiteral("1/A"), QStringLiteral("student_list_1_A.pdf")},
        {QStringLiteral("a\\b:c*d?e\"f<g>h|i"), QStringLiteral("student_list_a_b_c_d_e_f_g_h_i.pdf")},
        {QStringLiteral(" .hidden. "), QStringLiteral("student_list_hidden.pdf")},
        {QStringLiteral("tab\there\nnl"), QStringLiteral("student_list_tab_here_nl.pdf")},
        {QStringLiteral("..."), QStringLiteral("student_list_class.pdf")},
        {QString(), QStringLiteral("student_list_class.pdf")},
        {QStringLiteral("پۆلی یەکەم"), QStringLiteral("student_list_پۆلی_یەکەم.pdf")},
    };
    for (const auto &[className, expected] : cases) {
        SCOPED_TRACE(className.toStdString());
        EXPECT_EQ(reportFileName(className), expected);
        // A new folder for each case, so that the two names ending in "class.pdf" cannot meet.
        QTemporaryDir folder;
        const QString path = saveReport(QByteArrayLiteral("%PDF"), folder.path(), reportFileName(className));
        // Compares the parent folder of the file really written, which would differ if a separator
        // had survived in the name.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder.path()).absolutePath());
    }
    // The print job carries the same name as the saved file.
    EXPECT_EQ(printJobName(QStringLiteral("Grade 1 A")), QStringLiteral("student_list_Grade_1_A.pdf"));
}

// Returns the tool's output, or a text in angle brackets if it cannot start, exits with an error
// or takes over 30 seconds. Nothing is asserted here; the failure text shows up in the output of
// the caller's failed check.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text a reader's tool extracts, without the direction marks it adds around right-to-left lines.
QString pdfText(const QString &path)
{
    // The final "-" sends the text to standard output instead of a file, and the encoding matches
    // the UTF-8 decoding in run().
    QString text = run(QStringLiteral("pdftotext"),
                       {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    static const QRegularExpression marks(QStringLiteral("[\u202A-\u202E\u2066-\u2069]"));
    return text.remove(marks);
}

// Gives 0 if pdfinfo fails or prints no page count, because an empty capture converts to 0, so a
// failure cannot pass for a real number of pages.
int pdfPages(const QString &path)
{
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(run(QStringLiteral("pdfinfo"), {path})).captured(1).toInt();
}

// Mixes Arabic, Kurdish and Latin names, so that the font and the shaping meet letters beyond the
// basic Arabic ones as well as text in both directions.
const QStringList mixedNames{
    QStringLiteral("بلال سلام"),     QStringLiteral("ڕێژنە سەلام"),    QStringLiteral("هەڤاڵ جەمال"),
    QStringLiteral("بێریڤان عومەر"), QStringLiteral("نور الهدى خالد"), QStringLiteral("ئاوات ڕەحیم"),
    QStringLiteral("Aso Kamal"),     QStringLiteral("گۆران ڵاوە"),     QStringLiteral("محمد الأمين"),
};

// Rows start with the mixed names and go on with numbered ones: index 44 gives "Student 45" and
// "SCH-10000044", which the tests use to recognise the last row. The false passed to title()
// selects the heading for all students, not the unlinked one.
StudentList fortyFive()
{
    StudentList list{StudentListPdf::title(false, QStringLiteral("Grade 1 A")),
                     StudentListPdf::generatedLine(QDateTime(QDate(2026, 9, 1), QTime(8, 30))),
                     {}};
    for (int i = 0; i < 45; ++i) {
        const QString name =
            i < mixedNames.size() ? mixedNames.at(i) : QStringLiteral("Student %1").arg(i + 1);
        list.rows.append({name, QStringLiteral("Grade 1 A"), QStringLiteral("SCH-%1").arg(10000000 + i)});
    }
    return list;
}

// Builds PDFs directly from a list, without the page or a store, so layout and text can be checked
// on their own.
class PdfReadBackTest : public ::testing::Test {
protected:
    QTemporaryDir m_folder;

    // Saves the list with the chosen shaping and returns the path. A font that fails to load is
    // reported but the build goes on with an empty family name, since a function returning a value
    // cannot use ASSERT.
    QString write(const StudentList &list, NameShaping shaping)
    {
        const StudentListPdf::FontLoad font = StudentListPdf::loadFont();
        EXPECT_TRUE(font.family.has_value()) << font.error.toStdString();
        return saveReport(StudentListPdf::build(list, font.family.value_or(QString()), shaping),
                          m_folder.path(), QStringLiteral("list.pdf"));
    }
};

TEST_F(PdfReadBackTest, FortyFiveStudentsContinueOnASecondPageAndReadBackAsWritten)
{
    const QString path = write(fortyFive(), NameShaping::Platform);
    // Too many rows for one page, so the table has to break.
    EXPECT_EQ(pdfPages(path), 2);
    const QString text = pdfText(path);
    for (const QString &heading : {QStringLiteral("Student List & Access Codes - Class: Grade 1 A"),
                                   QStringLiteral("Generated: 2026-09-01 08:30"), QStringLiteral("No."),
                                   QStringLiteral("Student Name"), QStringLiteral("Access Code")})
        EXPECT_TRUE(text.contains(heading)) << heading.toStdString() << "\n" << text.left(300).toStdString();
    for (const QString &name : mixedNames)
        EXPECT_TRUE(text.contains(name)) << name.toStdString() << "\n" << text.left(600).toStdString();
    // The last row's name and code show that nothing was lost after the page break.
    EXPECT_TRUE(text.contains(QStringLiteral("Student 45")));
    EXPECT_TRUE(text.contains(QStringLiteral("SCH-10000044")));
}

TEST_F(PdfReadBackTest, TheTextShapedByHandLosesNoLetterButIsNotThePlainName)
{
    // The hand-shaped names are written in presentation forms: a reader's tool gets those forms
    // back, which only compatibility normalisation turns into the name as typed.
    const QString path = write(fortyFive(), NameShaping::Manual);
    const QString text = pdfText(path);
    EXPECT_FALSE(text.contains(QStringLiteral("بلال سلام")));
    // Form KC maps the presentation forms back to ordinary letters, which proves that the
    // difference above is one of form and not of missing letters.
    EXPECT_TRUE(text.normalized(QString::NormalizationForm_KC).contains(QStringLiteral("بلال سلام")));
}

// Runs the reports page with a temporary report folder, prepared print dialog answers and a
// recorded URL opener. The members below hold what the page did and what it is told.
class PrintReportsTest : public test::SectionFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, since addClass() writes to the store it sets up.
        SectionFixture::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        setReportFolderForTesting(m_folder.path());
        PrintDialogSeam::clearPreparedAnswers();
        addClass(QStringLiteral("c1"), QStringLiteral("Grade 1 A"));
        // A class name that would lead to the parent folder if it were used in a path unchanged.
        addClass(QStringLiteral("c2"), QStringLiteral("../x"));
    }

    void TearDown() override
    {
        // Done before the temporary folder is deleted with the fixture, so that a later test does
        // not inherit its path or an unused answer.
        setReportFolderForTesting({});
        PrintDialogSeam::clearPreparedAnswers();
        SectionFixture::TearDown();
    }

    void addClass(const QString &id, const QString &name)
    {
        setDocument(
            model::collection::classes, id,
            {{field::name, cloud::Value(name)}, {field::schoolId, cloud::Value(QStringLiteral("SCH"))}});
    }

    // By default the student has an empty parent list and so counts as unlinked; nullopt leaves
    // the list out. The class name stored on the student is fixed, even for c2, so a report named
    // after c2 must take its name from the class record.
    void addStudent(const QString &id, const QString &name, const QString &classId,
                    std::optional<cloud::ValueArray> parents = cloud::ValueArray{})
    {
        cloud::ValueMap data{{field::studentName, cloud::Value(name)},
                             {field::schoolId, cloud::Value(QStringLiteral("SCH"))},
                             {field::classId, cloud::Value(classId)},
                             {field::className, cloud::Value(QStringLiteral("Grade 1 A"))},
                             {field::studentAccessCode, cloud::Value(QStringLiteral("CODE-") + id)},
                             {field::status, cloud::Value(model::studentStatus::active)}};
        if (parents)
            data.insert(field::linkedParentUids, cloud::Value(*parents));
        setDocument(model::collection::students, id, data);
    }

    // The opener is installed before the page is built. It records the URL and answers with
    // m_openAnswer, so no viewer starts. The page is returned once its first load has ended.
    PrintReportsPage *openPage()
    {
        m_app.openUrl = [this](const QString &url) {
            m_opened.append(url);
            return m_openAnswer;
        };
        auto *page = show(new PrintReportsPage(*m_scope, newWindow()));
        EXPECT_TRUE(QTest::qWaitFor([page] { return !page->isLoading(); }, 3000));
        return page;
    }

    // False if the report is not finished within 10 seconds. A test that expects the print dialog
    // must call PrintDialogSeam::answerNextWith() first.
    bool generateAndWait(PrintReportsPage *page)
    {
        page->generate();
        return QTest::qWaitFor([&] { return !page->isGenerating() && m_window; }, 10000);
    }

    QString savedPath(const QString &fileName) const { return QDir(m_folder.path()).filePath(fileName); }

    QTemporaryDir m_folder;
    QStringList m_opened;
    // What the opener reports back to the page; false plays a system that has no program for the
    // file.
    bool m_openAnswer = true;
};

TEST_F(PrintReportsTest, WithoutAPrinterTheListIsSavedAndOpened)
{
    addStudent(QStringLiteral("s1"), QStringLiteral("بلال سلام"), QStringLiteral("c1"));
    addStudent(QStringLiteral("s2"), QStringLiteral("Aso Kamal"), QStringLiteral("c1"));
    PrintReportsPage *page = openPage();
    ASSERT_TRUE(page->fontFamily().has_value());
    page->selectClass(QStringLiteral("c1"));
    // A failed dialog is what sends the page to its fallback of saving the file and opening it.
    PrintDialogSeam::answerNextWith(
        {PrintDialogSeam::Result::Failed, QStringLiteral("No printer is available.")});
    ASSERT_TRUE(generateAndWait(page));
    const QString path = savedPath(QStringLiteral("student_list_Grade_1_A.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_opened.isEmpty(); }, 3000));
    // Printing was tried first, under the same name the file then got.
    EXPECT_EQ(PrintDialogSeam::requestedJobs(), QStringList{QStringLiteral("student_list_Grade_1_A.pdf")});
    // Non-Latin letters or blanks in the path must be encoded, and exactly one URL may have been
    // opened.
    EXPECT_EQ(m_opened, QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(QUrl(m_opened.constFirst()).scheme(), QStringLiteral("file"));
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("بلال سلام")));
    EXPECT_TRUE(text.contains(QStringLiteral("Aso Kamal")));
    // The students were added in the opposite order, so this order can only come from sorting by
    // name.
    EXPECT_LT(text.indexOf(QStringLiteral("Aso Kamal")), text.indexOf(QStringLiteral("بلال سلام")))
        << "rows in name order";
}

TEST_F(PrintReportsTest, CancellingSavesNothingAndAHostileClassNameStaysInTheFolder)
{
    addStudent(QStringLiteral("s1"), QStringLiteral("Aso"), QStringLiteral("c2"));
    PrintReportsPage *page = openPage();
    page->selectClass(QStringLiteral("c2"));

    // Cancelling is the user's decision and not a failure: no fallback file, no opened URL and no
    // message.
    PrintDialogSeam::answerNextWith({PrintDialogSeam::Result::Cancelled, {}});
    ASSERT_TRUE(generateAndWait(page));
    // Lets outstanding work finish first; otherwise the checks for "nothing happened" could pass
    // simply by being too early.
    ASSERT_TRUE(drain());
    EXPECT_TRUE(QDir(m_folder.path()).isEmpty());
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_TRUE(lastMessage().isEmpty());

    // From here the file is saved but cannot be opened, so the message has to tell the user where
    // it is.
    m_openAnswer = false;
    PrintDialogSeam::answerNextWith({PrintDialogSeam::Result::Failed, QStringLiteral("refused")});
    ASSERT_TRUE(generateAndWait(page));
    const QString path = savedPath(QStringLiteral("student_list__x.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lastMessage().isEmpty(); }, 3000));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Could not open PDF automatically. Saved to: ")));
    EXPECT_TRUE(lastMessage().contains(path));
    // Exactly one file, inside the folder, although the class is named "../x". The cancelled run
    // before it left none.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("student_list__x.pdf")});

    // Folders cannot be created under /proc, even by root, so saving fails whichever user runs the
    // tests.
    setReportFolderForTesting(QStringLiteral("/proc/no-such-folder"));
    PrintDialogSeam::answerNextWith({PrintDialogSeam::Result::Failed, QStringLiteral("refused")});
    ASSERT_TRUE(generateAndWait(page));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return lastMessage().startsWith(QStringLiteral("Error saving or opening PDF: ")); }, 3000));
}

TEST_F(PrintReportsTest, FilterAndEmptyClassesAnswerWithMessages)
{
    // Three students for three cases: a linked parent, no list at all, and an empty list. Only the
    // last may appear in the unlinked report.
    addStudent(QStringLiteral("s1"), QStringLiteral("Linked"), QStringLiteral("c1"),
               cloud::ValueArray{cloud::Value(QStringLiteral("parent-1"))});
    addStudent(QStringLiteral("s2"), QStringLiteral("No List"), QStringLiteral("c1"), std::nullopt);
    addStudent(QStringLiteral("s3"), QStringLiteral("Unlinked"), QStringLiteral("c1"));
    PrintReportsPage *page = openPage();

    page->generate();
    // Checked without waiting, because the missing selection is answered within generate() itself.
    EXPECT_EQ(lastMessage(), QStringLiteral("Please select a class to generate the report."));

    page->selectClass(QStringLiteral("c1"));
    page->setUnlinkedOnly(true);
    PrintDialogSeam::answerNextWith({PrintDialogSeam::Result::Failed, QStringLiteral("refused")});
    ASSERT_TRUE(generateAndWait(page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_opened.isEmpty(); }, 3000));
    const QString text = pdfText(savedPath(QStringLiteral("student_list_Grade_1_A.pdf")));
    // The filter changes the heading as well as the rows.
    EXPECT_TRUE(text.contains(QStringLiteral("Unlinked Student List - Class: Grade 1 A")));
    EXPECT_TRUE(text.contains(QStringLiteral("CODE-s3")));
    EXPECT_FALSE(text.contains(QStringLiteral("CODE-s1"))) << "a student with a parent";
    EXPECT_FALSE(text.contains(QStringLiteral("CODE-s2"))) << "a student without the parent list";

    page->selectClass(QStringLiteral("c2"));
    // No dialog answer is prepared: class c2 has no students, so the page answers with a message
    // and there is nothing to print.
    ASSERT_TRUE(generateAndWait(page));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return lastMessage().startsWith(QStringLiteral("No unlinked active students found in class: "));
        },
        3000));
    // The same empty class without the filter must give the other wording, so the message depends
    // on the filter and not just on the empty result.
    page->setUnlinkedOnly(false);
    ASSERT_TRUE(generateAndWait(page));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return lastMessage().startsWith(QStringLiteral("No active students found in class ")); },
        3000));
}

} // namespace
