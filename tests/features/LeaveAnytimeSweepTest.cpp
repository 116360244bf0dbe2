// Every page and dialog, left in the middle of each of its asynchronous actions.
//
// Each row opens a page over a store whose answers the test holds, lets it settle, starts one
// action with the answers held, and leaves: destroys the page, closes the dialog, switches the
// section or signs out. Then it lets the answers land and waits until the store is idle. Under
// AddressSanitizer and UndefinedBehaviorSanitizer any use of the page after it went is a report
// (the process ends); and after leaving no write is issued, unless the user had confirmed it,
// in which case it still lands.
//
// A new page or dialog joins by adding one row per asynchronous action to `rows()` below: how to
// open it, how to start the action, how the user leaves, and whether a write was confirmed.

#include "AppRoot.h"
#include "admin/SectionFixture.h"
#include "core/model/DataModel.h"
#include "core/model/Student.h"
#include "core/model/UserRecord.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/classes/ClassCard.h"
#include "features/admin/classes/ClassesPage.h"
#include "features/admin/classes/ClassesTab.h"
#include "features/admin/classes/SubjectCard.h"
#include "features/admin/classes/SubjectsTab.h"
#include "features/admin/dashboard/AdminDashboardView.h"
#include "features/admin/reports/PrintReportsPage.h"
#include "features/admin/settings/AboutSchoolSection.h"
#include "features/admin/settings/AdminAccountsSection.h"
#include "features/admin/settings/AdminSettingsPage.h"
#include "features/admin/settings/ChatControlsSection.h"
#include "features/admin/students/AccessCodeDialog.h"
#include "features/admin/students/ParentsDialog.h"
#include "features/admin/students/StudentsPage.h"
#include "features/admin/teachers/ModeratorsTab.h"
#include "features/admin/teachers/TeacherAssignmentsTab.h"
#include "features/admin/teachers/TeacherListTab.h"
#include "features/admin/teachers/TeachersPage.h"
#include "features/admin/year_end/CleanupCard.h"
#include "features/admin/year_end/MoveCard.h"
#include "features/admin/year_end/PromotionCard.h"
#include "features/admin/year_end/YearEndManagementPage.h"
#include "features/auth/AuthGate.h"
#include "features/payments/PaymentManagementPage.h"
#include "features/payments/PaymentRecords.h"
#include "features/payments/plans/PaymentPlanEditor.h"
#include "features/payments/plans/PaymentPlanList.h"
#include "features/payments/reports/PaymentReportsView.h"
#include "features/payments/students/RecordPaymentDialog.h"
#include "features/payments/students/StudentPaymentsView.h"
#include "features/super_admin/SchoolAccountsPage.h"
#include "features/super_admin/SchoolListView.h"
#include "features/super_admin/SchoolOverviewPage.h"
#include "support/WaitUntil.h"
#include "ui/AmountField.h"
#include "ui/ConfirmationDialog.h"
#include "ui/FormDialog.h"
#include "ui/SegmentedToggle.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace orvella;
namespace field = model::field;
namespace collection = model::collection;

namespace {

// Needed ahead of its definition, because Row's functions take the fixture while the fixture takes
// Row as its parameter.
class LeaveAnytimeSweep;

// How the user leaves while the answer is held.
enum class Leave {
    DestroyPage,   // the window and the page in it go (the application closes, a page is replaced)
    CloseDialog,   // the dialog is closed (it deletes itself)
    SwitchSection, // the panel shows another section, deleting the old page
    SignOut,       // the panel's sign-out: the gate replaces the panel by the login page
};

// What may be written once the user has left.
enum class After {
    NothingWritten, // the action had not been confirmed: nothing more reaches the store
    WriteLands,     // the user confirmed a write: it is issued and lands even so
};

// One case of the sweep. The two functions share no locals: what open builds reaches start through
// the fixture's m_page, m_dialog, m_payments or m_root. An action that needs a filled dialog or a
// loaded list has that prepared in open, so that start does nothing but set off the request to be
// held.
struct Row {
    // Only the pointer is kept, so the text has to outlive the row, as the literals in rows() do.
    const char *name; // gtest name: Page_Action_Leave
    Leave leave;
    After after;
    // Builds the page (or the dialog's page) in the sweep's window with answers flowing.
    std::function<void(LeaveAnytimeSweep &)> open;
    // Starts the action; the store's answers are held from here on.
    std::function<void(LeaveAnytimeSweep &)> start;
};

// Names the row in failure messages instead of printing its bytes.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

// The school that the seeded classes, subject, student, teachers and payment plan belong to.
const QString school = QStringLiteral("SCH");

QDateTime at(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0));
}

// Seeds the school, opens pages, finds dialogs and carries out the leaving. The rows are lambdas
// outside the class, so their helpers have to be public, and the using declarations at the end
// give them the members of SectionFixture too.
class LeaveAnytimeSweep : public test::SectionFixture, public ::testing::WithParamInterface<Row> {
public:
    bool processTasks() const override { return false; }

    void SetUp() override
    {
        SectionFixture::SetUp();
        // On for the rows unless they turn it off, as the two dashboard rows do to be asked for
        // the password.
        m_editMode.setEditMode(true);
        seed();
        // From here on the pages work through the store that can hold its answers. The test body
        // reads held() and writes() from this same store, so a page on another one would go
        // unnoticed.
        useStore(&holdingStore());
    }

    void TearDown() override
    {
        // The application window is built over m_app, so it goes before SectionFixture takes its
        // own parts down.
        m_root.reset();
        m_payments = nullptr;
        SectionFixture::TearDown();
    }

    // Seeds --------------------------------------------------------------------------------------

    void seed()
    {
        setDocument(collection::schools, school,
                    {{field::name, cloud::Value(QStringLiteral("Sunrise School"))}});
        // The rows rely on what each class holds: c1 has the student and the payment plan, c2 is
        // the target of the promotion, and c3 stays without students for the row that deletes an
        // empty class.
        for (const auto &[id, name] :
             {std::pair{"c1", "Grade 1"}, std::pair{"c2", "Grade 2"}, std::pair{"c3", "Empty Class"}})
            setDocument(collection::classes, QString::fromLatin1(id),
                        {{field::name, cloud::Value(QString::fromLatin1(name))},
                         {field::schoolId, cloud::Value(school)}});
        // The only subject; the row that deletes it asserts exactly one card.
        setDocument(
            collection::subjects, QStringLiteral("sub1"),
            {{field::name, cloud::Value(QStringLiteral("Maths"))}, {field::schoolId, cloud::Value(school)}});
        // Linked to s1 through linkedParentUids below. Without this account the parents dialog
        // would have nobody whose password could be reset.
        setDocument(collection::users, QStringLiteral("p1"),
                    {{field::role, cloud::Value(model::role::parent)},
                     {field::email, cloud::Value(QStringLiteral("parent@school.test"))}});
        // The document repeats itself: className goes with classId, and studentNameLower with
        // studentName. A change to one of a pair here needs the same change to the other.
        setDocument(
            collection::students, QStringLiteral("s1"),
            {{field::studentName, cloud::Value(QStringLiteral("Sara Ali"))},
             {field::studentNameLower, cloud::Value(QStringLiteral("sara ali"))},
             {field::schoolId, cloud::Value(school)},
             {field::classId, cloud::Value(QStringLiteral("c1"))},
             {field::className, cloud::Value(QStringLiteral("Grade 1"))},
             {field::status, cloud::Value(model::studentStatus::active)},
             {field::studentAccessCode, cloud::Value(QStringLiteral("SCH-111111"))},
             {field::linkedParentUids, cloud::Value(cloud::ValueArray{cloud::Value(QStringLiteral("p1"))})}});
        // t1 is the plain teacher that the rename, delete, assignment and password rows work on.
        // t2 is a moderator already, so the moderators tab meets both kinds.
        for (const auto &[id, name, moderator] :
             {std::tuple{"t1", "Aram", false}, std::tuple{"t2", "Zana", true}})
            setDocument(
                collection::users, QString::fromLatin1(id),
                {{field::role, cloud::Value(model::role::teacher)},
                 {field::schoolId, cloud::Value(school)},
                 {field::fullName, cloud::Value(QString::fromLatin1(name))},
                 {field::email, cloud::Value(QString::fromLatin1(id) + QStringLiteral("@school.test"))},
                 {field::isModerator, cloud::Value(moderator)}});
        // Stores the same plan that rows later pass to the delete and edit actions, so document
        // and argument agree. The call needs this->, because the new variable hides the method of
        // the same name in its own initializer.
        features::payments::PaymentPlan plan = this->plan();
        await(store().set(plansOf().document(plan.id), plan.toFields()));
    }

    // Plans lie below their school, here at schools/SCH/paymentPlans, and not in a top-level
    // collection like the other seeds.
    static cloud::CollectionPath plansOf()
    {
        return cloud::CollectionPath::fromSegments({collection::schools, school, collection::paymentPlans});
    }

    // Overdue since November, so that the report has a reminder to send.
    static features::payments::PaymentPlan plan()
    {
        features::payments::PaymentPlan plan;
        plan.id = QStringLiteral("plan1");
        plan.planName = QStringLiteral("Year Plan");
        plan.schoolId = school;
        plan.totalAmount = 1000;
        // The two installments add up to the total, 500 + 500 = 1000. The first one is the part
        // that is overdue.
        plan.installments = {{500, at(2026, 11, 1)}, {500, at(2027, 2, 1)}};
        // The class of the seeded student, so the payment rows find a plan for her.
        plan.appliedToClassIds = {QStringLiteral("c1")};
        plan.createdAt = at(2026, 8, 1);
        return plan;
    }

    // Opening ------------------------------------------------------------------------------------

    template <typename Page> Page *open(Page *page)
    {
        show(page);
        m_page = page;
        // Lets the page's own first reads end. Otherwise the answer held later could belong to the
        // opening and not to the row's action.
        EXPECT_TRUE(drain());
        return page;
    }
    // Null once the page is gone or when it is of another type, so it has to be asked for the type
    // that the row opened, and before leaving.
    template <typename Page> Page *page() const { return qobject_cast<Page *>(m_page.data()); }

    // Drains twice: open ends the reads of whatever the panel shows first, and the second drain
    // ends those of the chosen section. A row then starts from a quiet panel.
    features::admin::AdminPanelPage *openPanel(int section)
    {
        auto *panel = open(new features::admin::AdminPanelPage(m_app, newWindow()));
        panel->selectSection(section);
        EXPECT_TRUE(drain());
        return panel;
    }

    // The teachers page on one of its tabs (each made when first shown).
    features::admin::teachers::TeachersPage *openTeachers(features::admin::teachers::TeachersPage::Tab tab)
    {
        auto *page = open(new features::admin::teachers::TeachersPage(*m_scope, newWindow()));
        page->selectTab(tab);
        // Opening the page was drained already, but the tab made by the switch has reads of its
        // own.
        EXPECT_TRUE(drain());
        return page;
    }

    features::payments::PaymentManagementPage *
    openPayments(features::payments::PaymentManagementPage::Tab tab)
    {
        auto *page = open(new features::payments::PaymentManagementPage(*m_scope, newWindow()));
        page->selectTab(tab);
        EXPECT_TRUE(drain());
        // Kept with its own type next to m_page, so the start functions can use the page without a
        // cast.
        m_payments = page;
        return page;
    }

    // The dialog the page opened, remembered for a CloseDialog row.
    template <typename Dialog> Dialog *dialog(const char *name)
    {
        auto *found = waitForDialog<Dialog>(m_window.get(), name);
        EXPECT_NE(found, nullptr) << name;
        m_dialog = found;
        return found;
    }

    // Fills a form dialog's fields; its primary button is then pressed with the answers held.
    ui::FormDialog *form(const char *name,
                         std::initializer_list<std::pair<const char *, const char *>> fields)
    {
        // Going through dialog() also leaves the form in m_dialog, where the row's start function
        // finds it to submit it.
        auto *found = dialog<ui::FormDialog>(name);
        if (!found)
            return nullptr;
        // A name that matches no field is reported and passed over, so the remaining fields are
        // still filled and checked.
        for (const auto &[fieldName, value] : fields) {
            auto *edit = found->findChild<QLineEdit *>(QString::fromLatin1(fieldName));
            EXPECT_NE(edit, nullptr) << fieldName;
            if (edit)
                edit->setText(QString::fromUtf8(value));
        }
        return found;
    }

    // The classes page on its subjects tab (made when first shown).
    features::admin::classes::SubjectsTab *subjectsTab()
    {
        auto *classes = page<features::admin::classes::ClassesPage>();
        // Only the first call switches to the tab and drains; later calls return the existing tab
        // at once. The drain waits for the store, so the first call belongs in a row's open
        // function, while answers still flow.
        if (!classes->subjectsTab()) {
            classes->findChild<QTabBar *>()->setCurrentIndex(1);
            EXPECT_TRUE(drain());
        }
        return classes->subjectsTab();
    }

    // Searches by class id and not by position, which would tie the rows to the order of the
    // cards. Without a match it fails the test and returns null.
    features::admin::classes::ClassCard *classCard(const QString &classId) const
    {
        for (auto *card : page<features::admin::classes::ClassesPage>()->classesTab()->cards())
            if (card->schoolClass().id == classId)
                return card;
        ADD_FAILURE() << "no card for " << classId.toStdString();
        return nullptr;
    }

    // Builds the model object from the stored document, so a row hands the page the data that was
    // seeded and not a second, hand-written copy.
    model::Student student(const QString &id)
    {
        return model::Student::fromSnapshot(document(collection::students, id));
    }
    model::UserRecord user(const QString &id)
    {
        return model::UserRecord::fromSnapshot(document(collection::users, id));
    }

    // Leaving ------------------------------------------------------------------------------------

    void leave(Leave how)
    {
        // When this returns, the widgets must really be destroyed and not just hidden or marked
        // for deletion. The test releases the answers right afterwards, and only then do they meet
        // objects that are gone.
        switch (how) {
        case Leave::DestroyPage:
            // Destroying the window destroys the page in it. Resetting an empty pointer does
            // nothing, so the same two lines serve the rows that use m_window and those that use
            // m_root.
            m_window.reset();
            m_root.reset();
            break;
        case Leave::CloseDialog:
            ASSERT_FALSE(m_dialog.isNull()) << "the row opened no dialog";
            m_dialog->close();
            break;
        case Leave::SwitchSection: {
            auto *panel = qobject_cast<features::admin::AdminPanelPage *>(m_page.data());
            ASSERT_NE(panel, nullptr) << "the row opened no panel";
            // Watched so that its end can be checked. A panel that only hid its old section would
            // leave the page alive, and the row would prove nothing about late answers.
            const QPointer<QWidget> left = panel->sectionPage();
            // Any section other than the present one will do: from 3 this goes to 0, and from 0 to
            // 1.
            panel->selectSection(panel->selectedSection() == 0 ? 1 : 0);
            // deleteLater only posts an event. It has to be delivered here for the check below to
            // see the section gone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(left.isNull()) << "the panel keeps the section it left";
            break;
        }
        case Leave::SignOut: {
            ASSERT_NE(m_root, nullptr) << "the row opened no application window";
            auto *button = m_root->findChild<QToolButton *>(QStringLiteral("signOutButton"));
            ASSERT_NE(button, nullptr);
            const QPointer<QWidget> panel = m_root->findChild<features::admin::AdminPanelPage *>();
            button->click();
            // Signing out is asynchronous, so this waits up to 5 seconds for the panel to be
            // deleted. The answers held by the test are released only after that.
            EXPECT_TRUE(test::drainUntil([&] { return panel.isNull(); }, std::chrono::seconds(5)))
                << "signing out replaces the panel";
            break;
        }
        }
        // Delivers the deletions that closing or signing out has posted. Without this a dialog
        // could still be alive when its answers arrive, and a use after its end would not show.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A QPointer turns null when its widget is deleted, so a row cannot reach a destroyed page
    // through it.
    QPointer<QWidget> m_page;
    // Set by dialog(), then read by the start functions and by leave(). It is null again once the
    // dialog has deleted itself, so closing one that has already gone fails the row instead of
    // touching freed memory.
    QPointer<QWidget> m_dialog;
    QPointer<features::payments::PaymentManagementPage> m_payments;
    // Set only by the rows that run the whole application window with its gate, and null for the
    // others.
    std::unique_ptr<app::AppRoot> m_root;

    using SectionFixture::document;
    using SectionFixture::drain;
    using SectionFixture::m_app;
    using SectionFixture::m_editMode;
    using SectionFixture::m_schoolData;
    using SectionFixture::m_scope;
    using SectionFixture::m_window;
    using SectionFixture::newWindow;
    using SectionFixture::show;
};

using Tab = features::payments::PaymentManagementPage::Tab;
using features::admin::AdminPanelPage;

// Opens the panel on another section, and starts loading `section` (the action is its load).
Row sectionLoad(const char *name, int section, Leave leave = Leave::SwitchSection)
{
    // The lambdas run long after this function has returned, so they capture the section number by
    // value. The dashboard itself, section 0, is entered from section 1, since the panel has to
    // come from some other section.
    return {name, leave, After::NothingWritten,
            // From the dashboard, which reads only counts: the panel's cache then holds no list
            // that the section would take instead of reading.
            [section](LeaveAnytimeSweep &s) { s.openPanel(section == 0 ? 1 : 0); },
            [section](LeaveAnytimeSweep &s) {
                static_cast<AdminPanelPage *>(s.m_page.data())->selectSection(section);
            }};
}

// Three patterns recur in the rows. A load is started by calling the page. A form is opened and
// filled in open, and start only submits it. An action that asks first gets its yes from
// answerNextWith just before it is called. A row that does not use open() or dialog() has to set
// m_page or m_dialog itself if something later reads them.
std::vector<Row> rows()
{
    namespace admin = features::admin;
    namespace payments = features::payments;
    namespace super = features::super_admin;
    using S = LeaveAnytimeSweep;
    std::vector<Row> table = {
        // The panel: every section's first reads, left for another section.
        sectionLoad("Dashboard_Counts_SwitchSection", 0),
        sectionLoad("Classes_Load_SwitchSection", 1),
        sectionLoad("Students_Load_SwitchSection", 2),
        sectionLoad("Teachers_Load_SwitchSection", 3),
        sectionLoad("Payments_Load_SwitchSection", 4),
        sectionLoad("Settings_Load_SwitchSection", 5),
        sectionLoad("YearEnd_Load_SwitchSection", 6),
        sectionLoad("PrintReports_Load_SwitchSection", 7),
        {"Panel_SectionLoad_SignOut", Leave::SignOut, After::NothingWritten,
         [](S &s) {
             // Signing out needs the gate that swaps the panel for the login page, so this row
             // runs the whole window instead of a panel alone.
             s.m_root = std::make_unique<app::AppRoot>(s.m_app, false);
             s.m_root->resize(1280, 800);
             s.m_root->show();
             // The panel does not exist as soon as the window is shown, so the condition covers
             // both its appearance and the end of its loading.
             ASSERT_TRUE(test::waitUntil([&] {
                 auto *panel = s.m_root->findChild<AdminPanelPage *>();
                 return panel && !panel->isLoading();
             }));
             // Set by hand because open() was not used; the start function looks for the panel
             // here.
             s.m_page = s.m_root->findChild<AdminPanelPage *>();
             ASSERT_TRUE(s.drain());
         },
         [](S &s) { static_cast<AdminPanelPage *>(s.m_page.data())->selectSection(3); }},

        // Dashboard.
        {"Dashboard_EditModePasswordRead_DestroyPage", Leave::DestroyPage, After::NothingWritten,
         [](S &s) {
             // With edit mode off, choosing the toggle's second segment makes the dashboard go to
             // the store first. That read is the request held here.
             s.m_editMode.setEditMode(false);
             s.open(new admin::dashboard::AdminDashboardView(*s.m_scope, s.newWindow()));
         },
         [](S &s) {
             auto *toggle = s.m_page->findChild<ui::SegmentedToggle *>(QStringLiteral("modeToggle"));
             ASSERT_NE(toggle, nullptr);
             // Emits the toggle's signal directly in place of a click. Index 1 is the second
             // segment.
             Q_EMIT toggle->segmentChosen(1);
         }},

        {"SetPassword_Save_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             // seed() stores no edit password, so the same toggle leads to the dialog for setting
             // one.
             s.m_editMode.setEditMode(false);
             auto *view = s.open(new admin::dashboard::AdminDashboardView(*s.m_scope, s.newWindow()));
             // Answers still flow at this point, so the read behind the toggle can end and the
             // dialog can appear; form() then waits for it.
             Q_EMIT view->findChild<ui::SegmentedToggle *>(QStringLiteral("modeToggle"))->segmentChosen(1);
             s.form("setPasswordDialog",
                    {{"newPasswordField", "edit-secret-1"}, {"confirmPasswordField", "edit-secret-1"}});
         },
         [](S &s) { static_cast<ui::FormDialog *>(s.m_dialog.data())->submit(); }},

        // Classes and subjects.
        {"Classes_AddClass_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             s.open(new admin::classes::ClassesPage(*s.m_scope, s.newWindow()));
             s.page<admin::classes::ClassesPage>()->classesTab()->openAddDialog();
             // Filled before the hold, so the action consists of the submit alone and the held
             // request is the one it makes.
             s.form("addClassDialog", {{"nameField", "Grade 9"}});
         },
         [](S &s) { static_cast<ui::FormDialog *>(s.m_dialog.data())->submit(); }},
        {"Classes_DeleteEmptyClass_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) { s.open(new admin::classes::ClassesPage(*s.m_scope, s.newWindow())); },
         [](S &s) {
             // Has to come before the request, because it answers the next confirmation to be
             // asked. This yes is what makes the write a confirmed one, which must land even
             // though the page goes.
             ui::ConfirmationDialog::answerNextWith(true);
             // Emits the card's signal in place of a click on it, so the page's own handling of
             // the request runs.
             Q_EMIT s.classCard(QStringLiteral("c3"))->deleteRequested();
         }},
        {"Classes_SyncChat_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) { s.open(new admin::classes::ClassesPage(*s.m_scope, s.newWindow())); },
         [](S &s) { Q_EMIT s.classCard(QStringLiteral("c1"))->syncRequested(); }},
        {"Classes_Rename_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             s.open(new admin::classes::ClassesPage(*s.m_scope, s.newWindow()));
             Q_EMIT s.classCard(QStringLiteral("c2"))->renameRequested();
             s.form("renameClassDialog", {{"nameField", "Grade 2 B"}});
         },
         [](S &s) { static_cast<ui::FormDialog *>(s.m_dialog.data())->submit(); }},
        {"Subjects_Delete_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             s.open(new admin::classes::ClassesPage(*s.m_scope, s.newWindow()));
             // Makes and loads the tab while answers still flow. The call in start then finds it
             // ready and skips the drain, which could not end with the answers held.
             s.subjectsTab();
         },
         [](S &s) {
             ui::ConfirmationDialog::answerNextWith(true);
             auto cards = s.subjectsTab()->cards();
             // The one subject is the seeded sub1. This also guards first() below, which must not
             // be called on an empty list.
             ASSERT_EQ(cards.size(), 1);
             Q_EMIT cards.first()->deleteRequested();
         }},
        {"Subjects_AddSubject_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             s.open(new admin::classes::ClassesPage(*s.m_scope, s.newWindow()));
             s.subjectsTab()->openAddDialog();
             s.form("addSubjectDialog", {{"nameField", "Physics"}});
         },
         [](S &s) { static_cast<ui::FormDialog *>(s.m_dialog.data())->submit(); }},

        // Students, the access code and the parents.
        {"Students_ClassList_DestroyPage", Leave::DestroyPage, After::NothingWritten,
         [](S &s) { s.open(new admin::students::StudentsPage(*s.m_scope, s.newWindow())); },
         [](S &s) { s.page<admin::students::StudentsPage>()->selectClass(QStringLiteral("c1")); }},
        {"Students_Add_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             auto *page = s.open(new admin::students::StudentsPage(*s.m_scope, s.newWindow()));
             page->selectClass(QStringLiteral("c2"));
             // Lets the class's list finish loading, so that it is not still under way when the
             // dialog opens.
             ASSERT_TRUE(s.drain());
             page->addStudent();
             s.form("addStudentDialog", {{"studentNameField", "Aso Kamal"}});
         },
         [](S &s) { static_cast<ui::FormDialog *>(s.m_dialog.data())->submit(); }},
        {"Students_Delete_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) { s.open(new admin::students::StudentsPage(*s.m_scope, s.newWindow())); },
         [](S &s) {
             ui::ConfirmationDialog::answerNextWith(true);
             s.page<admin::students::StudentsPage>()->deleteStudent(s.student(QStringLiteral("s1")));
         }},
        {"Students_Archive_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) { s.open(new admin::students::StudentsPage(*s.m_scope, s.newWindow())); },
         [](S &s) {
             ui::ConfirmationDialog::answerNextWith(true);
             s.page<admin::students::StudentsPage>()->archiveStudent(s.student(QStringLiteral("s1")));
         }},
        {"AccessCode_Regenerate_CloseDialog", Leave::CloseDialog, After::WriteLands,
         [](S &s) {
             auto *page = s.open(new admin::students::StudentsPage(*s.m_scope, s.newWindow()));
             // openAccessCode and openParents take the stored document as it is, while deleting
             // and archiving take a model::Student.
             page->openAccessCode(s.document(collection::students, QStringLiteral("s1")));
             s.dialog<admin::students::AccessCodeDialog>("accessCodeDialog");
         },
         [](S &s) {
             // The user has said yes by the time the dialog closes, so the new code must still be
             // written.
             ui::ConfirmationDialog::answerNextWith(true);
             static_cast<admin::students::AccessCodeDialog *>(s.m_dialog.data())->regenerate();
         }},
        {"Parents_Load_CloseDialog", Leave::CloseDialog, After::NothingWritten,
         [](S &s) { s.open(new admin::students::StudentsPage(*s.m_scope, s.newWindow())); },
         [](S &s) {
             // Opened in start and not before, because the load that begins with the dialog is the
             // action under test. The wait in dialog() is for the widget, which appears without
             // the held answers.
             s.page<admin::students::StudentsPage>()->openParents(
                 s.document(collection::students, QStringLiteral("s1")));
             s.dialog<admin::students::ParentsDialog>("parentsDialog");
         }},
        {"Parents_ResetPassword_CloseDialog", Leave::CloseDialog, After::WriteLands,
         [](S &s) {
             auto *page = s.open(new admin::students::StudentsPage(*s.m_scope, s.newWindow()));
             page->openParents(s.document(collection::students, QStringLiteral("s1")));
             s.dialog<admin::students::ParentsDialog>("parentsDialog");
             // The parents have to be listed before one can be picked by index; the seeded p1 is
             // the only one, at index 0.
             ASSERT_TRUE(s.drain());
         },
         [](S &s) {
             auto *dialog = static_cast<admin::students::ParentsDialog *>(s.m_dialog.data());
             // This dialog asks within itself, so confirm() gives the yes and no answer is queued
             // through answerNextWith.
             dialog->askReset(0);
             dialog->confirm();
         }},

        // Teachers.
        {"Teachers_AddTeacher_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             s.open(new admin::teachers::TeachersPage(*s.m_scope, s.newWindow()));
             s.page<admin::teachers::TeachersPage>()->listTab()->openAddDialog();
             s.form("addTeacherDialog",
                    {{"teacherNameField", "Nasrin"}, {"teacherEmailField", "nasrin@school.test"}});
         },
         [](S &s) { static_cast<ui::FormDialog *>(s.m_dialog.data())->submit(); }},
        {"Teachers_Rename_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             auto *page = s.open(new admin::teachers::TeachersPage(*s.m_scope, s.newWindow()));
             page->listTab()->openEditDialog(s.user(QStringLiteral("t1")));
             s.form("editTeacherDialog", {{"teacherNameField", "Aram Salih"}});
         },
         [](S &s) { static_cast<ui::FormDialog *>(s.m_dialog.data())->submit(); }},
        {"Teachers_Delete_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) { s.open(new admin::teachers::TeachersPage(*s.m_scope, s.newWindow())); },
         [](S &s) {
             ui::ConfirmationDialog::answerNextWith(true);
             s.page<admin::teachers::TeachersPage>()->listTab()->askDelete(s.user(QStringLiteral("t1")));
         }},
        {"Assignments_Load_DestroyPage", Leave::DestroyPage, After::NothingWritten,
         [](S &s) { s.openTeachers(admin::teachers::TeachersPage::AssignIndex); },
         [](S &s) {
             s.m_schoolData->clear(); // the lists are read again, not taken from the cache
             s.page<admin::teachers::TeachersPage>()->assignmentsTab()->reload();
         }},
        {"Assignments_Save_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             auto *tab = s.openTeachers(admin::teachers::TeachersPage::AssignIndex)->assignmentsTab();
             tab->selectTeacher(QStringLiteral("t1"));
             // Choosing a teacher starts a load. A tick set before it ends could be overwritten by
             // what it brings.
             ASSERT_TRUE(s.drain());
             // The seed gives t1 no classes, so this tick is a real change for save to write.
             tab->setTicked(QStringLiteral("c1"), true);
         },
         [](S &s) { s.page<admin::teachers::TeachersPage>()->assignmentsTab()->save(); }},
        {"Moderators_Load_DestroyPage", Leave::DestroyPage, After::NothingWritten,
         [](S &s) { s.openTeachers(admin::teachers::TeachersPage::ModeratorsIndex); },
         [](S &s) { s.page<admin::teachers::TeachersPage>()->moderatorsTab()->reload(); }},
        {"Moderators_Promote_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             auto *tab = s.openTeachers(admin::teachers::TeachersPage::ModeratorsIndex)->moderatorsTab();
             tab->candidateBox()->setCurrentIndex(0);
             // Qt emits activated only for a choice made by the user and not for setCurrentIndex,
             // so the row emits it itself.
             Q_EMIT tab->candidateBox()->activated(0);
         },
         [](S &s) { s.page<admin::teachers::TeachersPage>()->moderatorsTab()->promoteSelected(); }},

        // Settings.
        {"Settings_ChatSave_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) { s.open(new admin::settings::AdminSettingsPage(*s.m_scope, s.newWindow())); },
         [](S &s) { s.page<admin::settings::AdminSettingsPage>()->chatSection()->saveChanges(); }},
        {"Settings_AboutSave_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) { s.open(new admin::settings::AdminSettingsPage(*s.m_scope, s.newWindow())); },
         [](S &s) { s.page<admin::settings::AdminSettingsPage>()->aboutSection()->saveInfo(); }},

        {"Settings_AddAdmin_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             auto *page = s.open(new admin::settings::AdminSettingsPage(*s.m_scope, s.newWindow()));
             page->adminsSection()->openAddDialog();
             s.form("addAdminDialog", {{"adminNameField", "Hana"},
                                       {"adminEmailField", "hana@school.test"},
                                       {"adminDepartmentField", "Office"}});
         },
         [](S &s) { static_cast<ui::FormDialog *>(s.m_dialog.data())->submit(); }},

        // Year end: the read before the confirmation, and the clean-up request.
        {"YearEnd_PromotionRead_DestroyPage", Leave::DestroyPage, After::NothingWritten,
         [](S &s) {
             auto *page = s.open(new admin::year_end::YearEndManagementPage(*s.m_scope, s.newWindow()));
             // Moves from c1, where the seeded student is, to the other class c2.
             page->promotionCard()->chooseSource(QStringLiteral("c1"));
             page->promotionCard()->chooseTarget(QStringLiteral("c2"));
             ASSERT_TRUE(s.drain());
         },
         [](S &s) {
             // The yes is queued, but the action reads first and that read is held when the page
             // goes. The question must then not be reached, so nothing may be written even with a
             // yes waiting.
             ui::ConfirmationDialog::answerNextWith(true);
             s.page<admin::year_end::YearEndManagementPage>()->promotionCard()->promote();
         }},
        {"YearEnd_Cleanup_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) { s.open(new admin::year_end::YearEndManagementPage(*s.m_scope, s.newWindow())); },
         [](S &s) {
             // Unlike the promotion, the clean-up asks before it turns to the store. The request
             // is therefore confirmed when the page goes, and it has to land.
             ui::ConfirmationDialog::answerNextWith(true);
             s.page<admin::year_end::YearEndManagementPage>()->cleanupCard()->requestCleanup();
         }},

        // Print reports.
        {"PrintReports_GeneratePdf_DestroyPage", Leave::DestroyPage, After::NothingWritten,
         [](S &s) {
             auto *page = s.open(new admin::reports::PrintReportsPage(*s.m_scope, s.newWindow()));
             // The class must be chosen before generate() is called. Whatever this choice starts
             // is ended by the drain that the test body runs after open.
             page->selectClass(QStringLiteral("c1"));
         },
         [](S &s) { s.page<admin::reports::PrintReportsPage>()->generate(); }},

        // Payments.
        {"PaymentPlans_Delete_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) { s.openPayments(Tab::PlansIndex); },
         [](S &s) {
             ui::ConfirmationDialog::answerNextWith(true);
             // Equal to the plan that was seeded, so its id, plan1, names a stored document.
             s.m_payments->planList()->askDelete(S::plan());
         }},
        {"PlanEditor_Save_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             auto *page = s.openPayments(Tab::PlansIndex);
             page->planList()->openEditor(S::plan());
             ASSERT_TRUE(s.drain());
             // Checked here because the start function calls save() on the editor without looking
             // whether it was found.
             ASSERT_NE(page->findChild<payments::plans::PaymentPlanEditor *>(), nullptr);
         },
         [](S &s) { s.m_payments->findChild<payments::plans::PaymentPlanEditor *>()->save(); }},
        {"StudentPayments_ClassStudents_DestroyPage", Leave::DestroyPage, After::NothingWritten,
         [](S &s) { s.openPayments(Tab::StudentsIndex); },
         [](S &s) { s.m_payments->studentsView()->chooseClass(QStringLiteral("c1")); }},
        {"StudentPayments_Details_DestroyPage", Leave::DestroyPage, After::NothingWritten,
         [](S &s) { s.openPayments(Tab::StudentsIndex); },
         [](S &s) {
             // Id, name and class id repeat the seeded s1. The student is passed in directly, so
             // no class list has to be loaded first and the held request is the one for the
             // details.
             s.m_payments->studentsView()->chooseStudent(
                 {QStringLiteral("s1"), QStringLiteral("Sara Ali"), QStringLiteral("c1")});
         }},
        {"StudentPayments_RecordPayment_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             auto *page = s.openPayments(Tab::StudentsIndex);
             page->studentsView()->chooseStudent(
                 {QStringLiteral("s1"), QStringLiteral("Sara Ali"), QStringLiteral("c1")});
             ASSERT_TRUE(s.drain());
             auto *card = page->findChild<QWidget *>(QStringLiteral("installmentCard1"));
             ASSERT_NE(card, nullptr);
             // Searched for within the one card, since another installment's card may have a
             // button of the same name.
             auto *record = card->findChild<QPushButton *>(QStringLiteral("recordPaymentButton"));
             ASSERT_NE(record, nullptr);
             record->click();
             auto *dialog = s.dialog<payments::students::RecordPaymentDialog>("recordPaymentDialog");
             // dialog() reports a missing dialog without stopping, so the row has to stop here
             // before it uses the pointer.
             ASSERT_NE(dialog, nullptr);
             // A part payment: 100 is less than the 500 of an installment.
             dialog->amountField()->setText(QStringLiteral("100"));
         },
         [](S &s) { static_cast<ui::FormDialog *>(s.m_dialog.data())->submit(); }},
        {"PaymentReports_Generate_DestroyPage", Leave::DestroyPage, After::NothingWritten,
         [](S &s) { s.openPayments(Tab::ReportsIndex)->reportsView()->selectClass(QStringLiteral("c1")); },
         [](S &s) { s.m_payments->reportsView()->generate(); }},
        {"PaymentReports_SendReminders_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             auto *reports = s.openPayments(Tab::ReportsIndex)->reportsView();
             reports->selectClass(QStringLiteral("c1"));
             reports->generate();
             // Reminders are sent from a finished report, so the report is generated and drained
             // before the hold. Otherwise the held request would be the report's read and not the
             // sending.
             ASSERT_TRUE(s.drain());
             // With no overdue row there would be nobody to remind, and the test would wait in
             // vain for a request to be held.
             ASSERT_FALSE(reports->rows().isEmpty());
         },
         [](S &s) {
             ui::ConfirmationDialog::answerNextWith(true);
             s.m_payments->reportsView()->sendAllReminders();
         }},

        // The platform's pages, and the gate that routes a signed-in user.
        {"AuthGate_ProfileRead_DestroyPage", Leave::DestroyPage, After::NothingWritten, [](S &) {},
         [](S &s) {
             // Created in start, because the gate reads the profile as soon as the window comes
             // up. Done in open, that read would be over before the hold began.
             s.m_root = std::make_unique<app::AppRoot>(s.m_app, false);
             s.m_root->show();
         }},
        {"SchoolList_Load_DestroyPage", Leave::DestroyPage, After::NothingWritten,
         [](S &s) { s.newWindow(); },
         [](S &s) {
             // Built without open(), which drains and would wait for the very answers that are
             // being held. The page is therefore shown and noted in m_page by hand.
             auto *list = new super::SchoolListView(s.m_app, s.m_window.get());
             s.show(list);
             s.m_page = list;
         }},
        {"SchoolList_CreateSchool_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             auto *list = s.open(new super::SchoolListView(s.m_app, s.newWindow()));
             list->openCreateDialog();
             s.form("createSchoolDialog", {{"schoolNameField", "North School"},
                                           {"schoolPrefixField", "NOR"},
                                           {"adminNameField", "Dana"},
                                           {"adminEmailField", "dana@north.test"}});
         },
         [](S &s) { static_cast<ui::FormDialog *>(s.m_dialog.data())->submit(); }},
        {"SchoolList_Deactivate_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) { s.open(new super::SchoolListView(s.m_app, s.newWindow())); },
         [](S &s) {
             ui::ConfirmationDialog::answerNextWith(true);
             s.page<super::SchoolListView>()->askAction({school, QStringLiteral("Sunrise School"), true},
                                                        super::SchoolListView::Action::Deactivate);
         }},
        {"SchoolOverview_Counts_DestroyPage", Leave::DestroyPage, After::NothingWritten,
         [](S &s) { s.newWindow(); },
         [](S &s) {
             // Made under the hold like the school list above, since the counts are read when the
             // page comes up and are the action here.
             auto *page = new super::SchoolOverviewPage(s.m_app, school, QStringLiteral("Sunrise School"),
                                                        s.m_window.get());
             s.show(page);
             s.m_page = page;
         }},
        {"SchoolAccounts_ResetPassword_DestroyPage", Leave::DestroyPage, After::WriteLands,
         [](S &s) {
             s.open(new super::SchoolAccountsPage(s.m_app, super::SchoolAccountsPage::Kind::Teachers, school,
                                                  QStringLiteral("Sunrise School"), s.newWindow()));
         },
         [](S &s) {
             ui::ConfirmationDialog::answerNextWith(true);
             // t1 is a teacher, which fits the kind of account the page was opened for.
             s.page<super::SchoolAccountsPage>()->ask(s.user(QStringLiteral("t1")),
                                                      super::SchoolAccountsPage::Request::ResetPassword);
         }},
    };
    return table;
}

// The order of the steps carries the test: open and drain, count the writes, hold, start, wait
// until a request is held, leave, count again, release, drain. The first count is the base for
// confirmed writes, the second for the rows in which nothing may follow.
TEST_P(LeaveAnytimeSweep, LeavingMidActionIsSafe)
{
    const Row &row = GetParam();
    row.open(*this);
    // An ASSERT inside a row's lambda returns only from that lambda, so a failed opening has to be
    // caught here before the test goes on.
    ASSERT_FALSE(HasFatalFailure());
    // Some rows end their opening by selecting a class or a tab entry. Whatever that started must
    // be over before the hold, or it would be taken for the action.
    ASSERT_TRUE(drain());
    test::HoldingDocumentStore &holding = holdingStore();
    // Taken before start, because a confirmed write may go out at once, while the user is still on
    // the page.
    const qsizetype writesBefore = holding.writes().size();
    holding.hold();
    row.start(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(test::waitUntil([&] { return holding.held() > 0; }, std::chrono::seconds(10)))
        << "the action never reached the store, so the row leaves nothing mid-request";

    leave(row.leave);
    ASSERT_FALSE(HasFatalFailure());
    // Writes issued up to this moment are not held against an unconfirmed action; only later ones
    // are.
    const qsizetype writesAtLeave = holding.writes().size();
    // The widgets are gone by now, so the answers reach coroutines whose page no longer exists.
    holding.release();
    ASSERT_TRUE(drain()) << "answers released after leaving never settled";

    switch (row.after) {
    case After::NothingWritten:
        EXPECT_EQ(holding.writes().size(), writesAtLeave) << "a write issued after leaving";
        break;
    case After::WriteLands:
        // Compared with the count from before the start and not with the one at leaving, since the
        // write may go out on either side of it. If 2 writes stood before the action, 3 or more
        // must stand now.
        EXPECT_GT(holding.writes().size(), writesBefore) << "the confirmed write never reached the store";
        break;
    }
}

// Each row becomes a test of its own, so a single one can be picked by name with a gtest filter.
INSTANTIATE_TEST_SUITE_P(EveryPage, LeaveAnytimeSweep, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row> &info) {
                             // gtest accepts only letters, digits and underscores in these names
                             // and wants each to be unique, which binds the name of a new row.
                             return std::string(info.param.name);
                         });

} // namespace
