/*
 * Drives the year-end page through its own widgets and checks both what it shows and which
 * documents it leaves in the store. A test seeds classes and students, may wrap the store in a
 * decorator, opens the page with openPage, chooses classes on a card and then clicks. Reads run
 * asynchronously, so settle belongs between a choice and a look at the preview, and waitForMessage
 * between a click and a look at its outcome. Answers to the confirmation dialog are queued ahead
 * of the click that asks. The last test also opens the print reports page.
 */
#include "SectionFixture.h"
#include "cloud/CloudError.h"
#include "core/l10n/LocaleProvider.h"
#include "core/paging/PagedQuery.h"
#include "features/admin/reports/PrintReportsPage.h"
#include "features/admin/year_end/ArchiveCard.h"
#include "features/admin/year_end/CleanupCard.h"
#include "features/admin/year_end/PromotionCard.h"
#include "features/admin/year_end/StudentPreview.h"
#include "features/admin/year_end/YearEndManagementPage.h"
#include "features/admin/year_end/YearEndTexts.h"
#include "support/CountingDocumentStore.h"
#include "ui/AsyncContent.h"
#include "ui/BusyButton.h"
#include "ui/ConfirmationDialog.h"
#include "ui/MessageBar.h"
#include "ui/PagedList.h"

#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace orvella;
using namespace orvella::features::admin;
using namespace std::chrono_literals;
using year_end::YearEndManagementPage;
namespace field = model::field;

namespace {

// Commits fail; the read that counts the students before a move fails when `failCount` is set.
class FailingStore final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Both flags are read anew on every call, so a test can switch a failure on or off between two
    // clicks on the same open page.
    bool failCount = false;
    bool failCommit = false;
    // Counts attempts, not successes: it goes up before failCommit is looked at, so a commit that
    // throws is counted too.
    int commits = 0;

    // The co_await below makes this a coroutine, so the exception is not thrown at the call but
    // reaches the page when it awaits the returned task.
    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        // The count before a move is the only students query without an order.
        if (failCount && query.collection().id() == model::collection::students &&
            query.explicitOrderBy().isEmpty())
            throw cloud::CloudError::unavailable(QStringLiteral("The service is currently unavailable."));
        // The condition above still reads the query, so it may be moved away no earlier than here.
        auto reading = inner().getQuery(std::move(query));
        co_return co_await std::move(reading);
    }

    QCoro::Task<> commit(cloud::WriteBatch batch) override
    {
        ++commits;
        if (failCommit)
            throw cloud::CloudError::unavailable(QStringLiteral("The service is currently unavailable."));
        auto writing = inner().commit(std::move(batch));
        co_await std::move(writing);
    }
};

// Holds the queries of one class back for a while, so that its answer arrives after another class
// has been chosen.
class SlowClassStore final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Compared with the class filter of each query as it arrives; changing it affects later
    // queries, not one that is already pausing.
    QString slowClassId;

    // A query without a filter on the slow class passes straight through. The query is taken by
    // value and so lives in the coroutine frame, which keeps it usable after the pause.
    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        for (const cloud::Filter &filter : query.filters()) {
            if (filter.field.canonical() == field::classId && filter.value.toString() == slowClassId) {
                // The pause comes before the inner read, so the whole answer, and not just its
                // delivery, is 300 ms late.
                auto pause = QCoro::sleepFor(300ms);
                co_await std::move(pause);
            }
        }
        auto reading = inner().getQuery(std::move(query));
        co_return co_await std::move(reading);
    }
};

// Starts each test with two classes, c1 "Grade 1" and c2 "Grade 2", of school SCH and with edit
// mode on. Students are left to the tests, which add them before they open the page.
class YearEndPageTest : public test::SectionFixture {
protected:
    // The cleanup test writes a task document through the page and then waits for other documents
    // to disappear, which needs a backend that acts on tasks.
    bool processTasks() const override { return true; }
    // Real time, so that the ten seconds of "Undo" outlast the test's steps.
    double messageTimeScale() const override { return 1; }

    void SetUp() override
    {
        // The base set-up has to come first, because the lines after it already write documents
        // and use the edit mode.
        SectionFixture::SetUp();
        addClass(QStringLiteral("c1"), QStringLiteral("Grade 1"));
        addClass(QStringLiteral("c2"), QStringLiteral("Grade 2"));
        // In view mode the page's selectors and buttons are disabled, so without this line the
        // clicks in the tests would do nothing.
        m_editMode.setEditMode(true);
    }

    void addClass(const QString &id, const QString &name)
    {
        setDocument(
            model::collection::classes, id,
            {{field::name, cloud::Value(name)}, {field::schoolId, cloud::Value(QStringLiteral("SCH"))}});
    }

    // The name has three forms: std::nullopt leaves the field out of the document, a default-built
    // value writes the field without a text, and a string writes that name. The preview treats the
    // first two differently, as the promotion test shows.
    void addStudent(const QString &id, const std::optional<cloud::Value> &name, const QString &classId,
                    const QString &status = model::studentStatus::active)
    {
        // The class name starts as "Grade 1", so a promotion to c2 has to change it along with the
        // class id.
        cloud::ValueMap data{{field::schoolId, cloud::Value(QStringLiteral("SCH"))},
                             {field::classId, cloud::Value(classId)},
                             {field::className, cloud::Value(QStringLiteral("Grade 1"))},
                             {field::status, cloud::Value(status)}};
        if (name)
            data.insert(field::studentName, *name);
        setDocument(model::collection::students, id, data);
    }

    // Numbers are padded to three digits, such as c1-007 with "Student 007", so that sorting by id
    // or by name gives the order of creation for up to 1000 students. No class name is written
    // here.
    void addStudents(const QString &classId, int count)
    {
        cloud::WriteBatch batch;
        for (int i = 0; i < count; ++i)
            batch.set(cloud::CollectionPath::parse(model::collection::students)
                          .document(QStringLiteral("%1-%2").arg(classId).arg(i, 3, 10, QLatin1Char('0'))),
                      {{field::studentName,
                        cloud::Value(QStringLiteral("Student %1").arg(i, 3, 10, QLatin1Char('0')))},
                       {field::schoolId, cloud::Value(QStringLiteral("SCH"))},
                       {field::classId, cloud::Value(classId)},
                       {field::status, cloud::Value(model::studentStatus::active)}});
        // One batch for the whole class. The tests seed before they build their decorator, so this
        // commit does not appear in FailingStore::commits.
        await(store().commit(std::move(batch)));
    }

    // Installs the decorator before the page is built, so that the page's first load already goes
    // through it.
    YearEndManagementPage *openPage(cloud::DocumentStore *decorated = nullptr)
    {
        useStore(decorated);
        auto *page = show(new YearEndManagementPage(*m_scope, newWindow()));
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        // A page that never finishes loading therefore fails the test but is still returned.
        EXPECT_TRUE(QTest::qWaitFor([page] { return !page->isLoading(); }, 3000));
        return page;
    }

    // Waits until the preview has stopped reading. One finished read can set off another, for
    // instance when new rows change the scroll range, so the wait is repeated three times. A
    // timeout is ignored here and shows up in the assertion that follows the call.
    static void settle(year_end::StudentPreview *preview)
    {
        for (int round = 0; round < 3; ++round) {
            (void)QTest::qWaitFor(
                [preview] {
                    // A pager that has no query yet counts as settled, whatever isLoading says;
                    // otherwise a preview without a chosen class would use up the full five
                    // seconds.
                    const core::PagedQuery &pager = preview->pager();
                    return !(pager.query() && pager.isLoading()) && !pager.isLoadingMore();
                },
                5000);
            // Gives the event loop time to start a follow-up read, which the next round then waits
            // for.
            QTest::qWait(30);
        }
    }

    // Looks in the history instead of at the current message, so a message that has already been
    // replaced is still found. The bar may not exist yet, hence the null check on each poll.
    bool waitForMessage(const QString &text)
    {
        return QTest::qWaitFor(
            [&] {
                return ui::MessageBar::of(m_window.get()) &&
                       ui::MessageBar::of(m_window.get())->history().contains(text);
            },
            5000);
    }

    // Keyed by id, so two snapshots of the collection can be compared with == whatever order the
    // documents were read in. The comparison covers every field, which is how the tests notice a
    // leftover or a lost one.
    QMap<QString, cloud::ValueMap> studentsById()
    {
        QMap<QString, cloud::ValueMap> students;
        for (const cloud::DocumentSnapshot &student : all(model::collection::students))
            students.insert(student.id(), student.data());
        return students;
    }

    // Returns the names as displayed, from top to bottom. Each row must contain a QLabel called
    // previewName, as the lookup is used without a check.
    static QStringList rowNames(year_end::StudentPreview *preview)
    {
        QStringList names;
        for (int i = 0; i < preview->list()->rowCount(); ++i)
            names.append(preview->list()->row(i)->findChild<QLabel *>(QStringLiteral("previewName"))->text());
        return names;
    }
};

// Of the five students, s1 to s3 are active in c1 and have to move. s4 is archived and s5 is
// already in c2, so both must stay out of the count.
TEST_F(YearEndPageTest, PromotesAClassAndUndoesIt)
{
    addStudent(QStringLiteral("s1"), cloud::Value(QStringLiteral("Aso")), QStringLiteral("c1"));
    addStudent(QStringLiteral("s2"), cloud::Value(), QStringLiteral("c1"));
    addStudent(QStringLiteral("s3"), std::nullopt, QStringLiteral("c1")); // no name: not listed, still moved
    addStudent(QStringLiteral("s4"), cloud::Value(QStringLiteral("Old")), QStringLiteral("c1"),
               model::studentStatus::archived);
    addStudent(QStringLiteral("s5"), cloud::Value(QStringLiteral("Other")), QStringLiteral("c2"));
    // Taken before the page opens; the undo is later measured against this state.
    const QMap<QString, cloud::ValueMap> before = studentsById();

    YearEndManagementPage *page = openPage();
    year_end::PromotionCard *card = page->promotionCard();
    card->chooseSource(QStringLiteral("c1"));
    settle(card->preview());
    // Two rows for three movable students: s3 has no name field and is left out, while s2 has the
    // field without a text, gets the placeholder and sorts ahead of "Aso".
    EXPECT_EQ(rowNames(card->preview()),
              (QStringList{QStringLiteral("Unnamed Student"), QStringLiteral("Aso")}));
    EXPECT_EQ(card->targetSelector()->findData(QStringLiteral("c1")), -1) << "the source is never a target";
    // A source alone is not enough; the button waits for a target as well.
    EXPECT_FALSE(card->actionButton()->isEnabled());

    card->chooseTarget(QStringLiteral("c2"));
    ASSERT_TRUE(card->actionButton()->isEnabled());
    // Queued before the click, since the click leads to the question. Without a queued answer a
    // real dialog would open and stay, as in the cleanup test.
    ui::ConfirmationDialog::answerNextWith(true);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage(QStringLiteral("3 students promoted successfully!")));
    for (const QString &id : {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}) {
        const cloud::DocumentSnapshot student = document(model::collection::students, id);
        EXPECT_EQ(student.value(field::classId).toString(), QStringLiteral("c2")) << id.toStdString();
        EXPECT_EQ(student.value(field::className).toString(), QStringLiteral("Grade 2"));
        // The seeded students lack this field, so the undo has to remove it again and not merely
        // restore the old class.
        EXPECT_TRUE(student.data().contains(field::lastPromotedAt));
    }
    EXPECT_EQ(studentsById().value(QStringLiteral("s4")), before.value(QStringLiteral("s4")));
    settle(card->preview());
    EXPECT_EQ(card->preview()->list()->rowCount(), 0) << "the source preview reads its class again";

    ui::MessageBar *bar = ui::MessageBar::of(m_window.get());
    // Checked first, so that the action triggered on the next line is known to be the undo and not
    // that of some other message.
    ASSERT_EQ(bar->currentActionLabel(), QStringLiteral("Undo"));
    ASSERT_TRUE(bar->triggerAction());
    ASSERT_TRUE(waitForMessage(QStringLiteral("3 students are back as they were.")));
    // Whole documents are compared: class id and class name are back, and lastPromotedAt is gone.
    EXPECT_EQ(studentsById(), before);
    settle(card->preview());
    // Two again, not three, because s3 is back in the class but still has no name to be listed by.
    EXPECT_EQ(card->preview()->list()->rowCount(), 2);
}

TEST_F(YearEndPageTest, ArchivesAClassOncePerClick)
{
    addStudents(QStringLiteral("c1"), 3);
    // Neither failure flag is set in this test; the decorator serves just to count the commits.
    FailingStore failing(store());
    YearEndManagementPage *page = openPage(&failing);
    year_end::ArchiveCard *card = page->archiveCard();
    card->chooseClass(QStringLiteral("c1"));
    settle(card->preview());
    EXPECT_EQ(card->caption(), QStringLiteral("Active students in \"Grade 1\" to be archived (3 found):"));

    // Two clicks before the answer: the button is busy after the first, so one confirmation, one batch.
    ui::ConfirmationDialog::answerNextWith(true);
    // The second answer is bait: if the second click asked again, it would be used up and
    // preparedAnswers() would return 0 instead of 1.
    ui::ConfirmationDialog::answerNextWith(true);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    EXPECT_FALSE(card->actionButton()->isEnabled());
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage(QStringLiteral("3 students archived successfully!")));
    EXPECT_EQ(failing.commits, 1);
    EXPECT_EQ(ui::ConfirmationDialog::preparedAnswers(), 1);
    for (const cloud::DocumentSnapshot &student : all(model::collection::students)) {
        EXPECT_EQ(student.value(field::status).toString(), model::studentStatus::archived);
        EXPECT_TRUE(student.data().contains(field::archivedAt));
    }
    EXPECT_TRUE(card->actionButton()->isEnabled());
}

// Walks through three ways a move can end without effect on one open page: the count fails before
// the question, the commit fails after a yes, and the user says no.
TEST_F(YearEndPageTest, FailuresBeforeAndDuringAMoveChangeNothingAndAreShown)
{
    addStudents(QStringLiteral("c1"), 2);
    const QMap<QString, cloud::ValueMap> before = studentsById();
    FailingStore failing(store());
    YearEndManagementPage *page = openPage(&failing);
    year_end::PromotionCard *card = page->promotionCard();
    card->chooseSource(QStringLiteral("c1"));
    card->chooseTarget(QStringLiteral("c2"));
    settle(card->preview());

    // No answer is queued for this click, because the failing count ends the attempt before the
    // question is reached.
    failing.failCount = true;
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForMessage(QStringLiteral(
        "Error fetching students: Cannot reach the server. Check your connection and try again.")));
    // The button may be freed a little after the message appears, so this is waited for; a click
    // on a busy button would be lost.
    EXPECT_TRUE(QTest::qWaitFor([card] { return card->actionButton()->isEnabled(); }, 2000));
    ui::MessageBar::of(m_window.get())->clear();

    failing.failCount = false;
    failing.failCommit = true;
    ui::ConfirmationDialog::answerNextWith(true);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForMessage(QStringLiteral(
        "Error promoting students: Cannot reach the server. Check your connection and try again.")));
    EXPECT_EQ(card->preview()->list()->rowCount(), 2) << "the preview keeps its contents";

    // Cancelling writes nothing and frees the button.
    failing.failCommit = false;
    ui::ConfirmationDialog::answerNextWith(false);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([card] { return card->actionButton()->isEnabled(); }, 2000));
    // The one commit is the attempt that failed above. The failed count and the cancelled question
    // never got as far as writing.
    EXPECT_EQ(failing.commits, 1);
    EXPECT_EQ(studentsById(), before);
}

// The class sizes are chosen around a page of 20 rows: c2 fills exactly one page, and c1 with 45
// needs two full pages and a rest of 5.
TEST_F(YearEndPageTest, PreviewKeepsToTheChosenClassAndReadsPageByPage)
{
    addStudents(QStringLiteral("c1"), 45);
    addStudents(QStringLiteral("c2"), 20);
    SlowClassStore slow(store());
    slow.slowClassId = QStringLiteral("c1");
    YearEndManagementPage *page = openPage(&slow);
    year_end::PromotionCard *card = page->promotionCard();
    year_end::StudentPreview *preview = card->preview();

    // The slow answer for the first class arrives after the second was chosen, and is dropped.
    card->chooseSource(QStringLiteral("c1"));
    card->chooseSource(QStringLiteral("c2"));
    EXPECT_FALSE(card->targetClassId().has_value());
    settle(preview);
    // Longer than the 300 ms pause, so the late answer for c1 has had its chance to arrive.
    // Without this wait the check below could pass before the case had happened.
    QTest::qWait(400);
    ASSERT_EQ(preview->list()->rowCount(), 20);
    for (const cloud::DocumentSnapshot &student : preview->pager().documents())
        EXPECT_EQ(student.value(field::classId).toString(), QStringLiteral("c2"));
    // Exactly one page's worth: the spinner stays until an empty page has been read.
    QScrollBar *bar = preview->list()->scrollArea()->verticalScrollBar();
    // A full page of 20 does not tell whether another follows, so the pager has to assume there is
    // more.
    EXPECT_TRUE(preview->pager().hasMore());
    EXPECT_TRUE(preview->list()->showsMoreIndicator());
    // Scrolling to the end asks for the next page, which is empty here and settles the question
    // without adding a row.
    bar->setValue(bar->maximum());
    settle(preview);
    EXPECT_FALSE(preview->pager().hasMore());
    EXPECT_FALSE(preview->list()->showsMoreIndicator());
    EXPECT_EQ(preview->list()->rowCount(), 20);

    // From here on c1 is answered without the pause.
    slow.slowClassId.clear();
    card->chooseSource(QStringLiteral("c1"));
    settle(preview);
    QList<int> rows{preview->list()->rowCount()};
    // The maximum is read again in each step because it grows with the rows. The first scroll
    // takes the list from 20 to 40, the second from 40 to 45.
    for (int step = 0; step < 2; ++step) {
        bar->setValue(bar->maximum());
        settle(preview);
        rows.append(preview->list()->rowCount());
    }
    EXPECT_EQ(rows, (QList<int>{20, 40, 45}));
    EXPECT_EQ(card->caption(), QStringLiteral("Students in \"Grade 1\" (45 found):"));
}

// No answer is queued for the three language rounds, so real dialogs open and their text can be
// read. The confirmed run follows, and there the page writes a task while the documents are
// removed by whoever processes it.
TEST_F(YearEndPageTest, CleanupAsksNamingPaymentsAndTheBackendClears)
{
    setDocument(QStringLiteral("announcements"), QStringLiteral("a1"),
                {{field::schoolId, cloud::Value(QStringLiteral("SCH"))},
                 {QStringLiteral("title"), cloud::Value(QStringLiteral("Hi"))}});
    addStudent(QStringLiteral("s1"), cloud::Value(QStringLiteral("Aso")), QStringLiteral("c1"));
    // The payment lies in a subcollection of the student, so the cleanup has to reach below the
    // top-level collections.
    setDocument(QStringLiteral("students/s1/transactions"), QStringLiteral("t1"),
                {{QStringLiteral("amountPaid"), cloud::Value(100.0)},
                 {field::schoolId, cloud::Value(QStringLiteral("SCH"))}});
    YearEndManagementPage *page = openPage();
    year_end::CleanupCard *card = page->cleanupCard();

    // The last question names the student payments in every language.
    const QList<std::pair<QString, QString>> languages{
        {QStringLiteral("en"), QStringLiteral("student payments")},
        {QStringLiteral("ku"), QStringLiteral("پارەدانەکانی قوتابیان")},
        {QStringLiteral("ar"), QStringLiteral("مدفوعات الطلاب")}};
    for (const auto &[language, payments] : languages) {
        context().localeProvider->setLocale(language);
        QTest::mouseClick(card->button(), Qt::LeftButton);
        auto *dialog = waitForDialog<ui::ConfirmationDialog>(page, "confirmationDialog");
        ASSERT_TRUE(dialog) << language.toStdString();
        EXPECT_TRUE(dialog->request().text.contains(payments)) << language.toStdString();
        dialog->reject();
        // Lets the dismissed question finish before the next round clicks the same button.
        QTest::qWait(50);
    }
    // The message awaited below is the English one.
    context().localeProvider->setLocale(QStringLiteral("en"));
    EXPECT_TRUE(all(model::collection::cleanupTasks).isEmpty()) << "dismissing writes nothing";

    ui::ConfirmationDialog::answerNextWith(true);
    QTest::mouseClick(card->button(), Qt::LeftButton);
    ASSERT_TRUE(
        waitForMessage(QStringLiteral("Data cleanup process has started. This may take a few minutes.")));
    const QList<cloud::DocumentSnapshot> tasks = all(model::collection::cleanupTasks);
    // One task from the confirmed click; the three dismissed dialogs left none, as checked above.
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.constFirst().value(field::schoolId).toString(), QStringLiteral("SCH"));
    EXPECT_EQ(tasks.constFirst().value(field::adminUid).toString(), m_uid);
    EXPECT_TRUE(card->button()->isEnabled());
    // The start message comes before the work is done, so the disappearance of the documents is
    // polled for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return all(QStringLiteral("announcements")).isEmpty(); }, 5000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return all(QStringLiteral("students/s1/transactions")).isEmpty(); }, 5000));
}

TEST_F(YearEndPageTest, ViewModeDisablesEverySelectorAndButton)
{
    // Switched off before the page is built, so this covers the initial state; the switch further
    // down covers a page that is already open.
    m_editMode.setEditMode(false);
    YearEndManagementPage *page = openPage();
    const QList<QWidget *> controls{
        page->promotionCard()->sourceSelector(), page->promotionCard()->targetSelector(),
        page->promotionCard()->actionButton(),   page->archiveCard()->classSelector(),
        page->archiveCard()->actionButton(),     page->cleanupCard()->button()};
    for (QWidget *control : controls)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    m_editMode.setEditMode(true);
    // The promotion button is not expected to be enabled here, since it also needs a source and a
    // target.
    EXPECT_TRUE(page->promotionCard()->sourceSelector()->isEnabled());
    EXPECT_TRUE(page->cleanupCard()->button()->isEnabled());
}

TEST_F(YearEndPageTest, WithoutASchoolIdBothSectionsAreUnavailable)
{
    // Has to happen before the pages are made, as they are expected to report the missing id on
    // opening.
    context().schoolContext->reset();
    struct Case {
        // Builds the page inside the given window. A factory is needed because each case gets a
        // new window, which does not exist yet when the table is filled.
        std::function<QWidget *(QWidget *window)> make;
        // The text that stays in the page's content area, as opposed to the one shown in the
        // message bar.
        QString unavailable;
        QString message;
    };
    const QList<Case> cases{
        {[this](QWidget *window) { return new YearEndManagementPage(*m_scope, window); },
         QStringLiteral(
             "Year End Management is unavailable due to a configuration error. Please contact support."),
         QStringLiteral("CRITICAL: School Identifier missing. Year End features are disabled.")},
        {[this](QWidget *window) { return new reports::PrintReportsPage(*m_scope, window); },
         QStringLiteral(
             "Printing reports is unavailable due to a configuration error. Please contact support."),
         QStringLiteral("CRITICAL: School Identifier missing. Print features are disabled.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        useStore(nullptr);
        QWidget *page = show(c.make(newWindow()));
        auto *states = page->findChild<ui::AsyncContent *>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return states->errorText() == c.unavailable; }, 3000));
        EXPECT_TRUE(waitForMessage(c.message));
        EXPECT_EQ(ui::MessageBar::of(m_window.get())->currentDuration(), std::chrono::seconds(10));
    }
}

} // namespace
