/*
 * Runs the admin page for students, whose two lists each read through a PagedQuery of their own.
 * The first show event launches start(), which takes the school id, sets the archived query, loads
 * the classes and then asks for both first pages. Later input goes through selectClass() and
 * selectTab(), which change the state, call redraw() and read only what is needed. redraw()
 * derives what the page shows from the members, so it has to run after they change. Coroutines
 * test a guard after waiting, since the page may be gone by then.
 */
#include "StudentsPage.h"

#include "StudentRow.h"
#include "StudentsTexts.h"
#include "core/async/Detached.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/paging/PagedQuery.h"
#include "core/state/SchoolContext.h"
#include "core/state/SchoolDataService.h"
#include "features/admin/EditModeProvider.h"
#include "ui/AsyncContent.h"
#include "ui/FloatingActionButton.h"
#include "ui/MessageBar.h"
#include "ui/PagedList.h"
#include "ui/TextBinder.h"

#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace orvella::features::admin::students {

namespace {

cloud::CollectionPath studentsPath()
{
    return cloud::CollectionPath::parse(model::collection::students);
}

} // namespace

StudentsPage::StudentsPage(AdminScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_texts(new ui::TextBinder(*scope.app.localeProvider, this)),
      m_codes(*scope.app.store), m_active(new core::PagedQuery(*scope.app.store, 20, this)),
      m_archived(new core::PagedQuery(*scope.app.store, 20, this))
{
    setObjectName(QStringLiteral("studentsPage"));
    // Has to come before the callbacks below are connected: they use the lists and, through
    // redraw(), nearly every widget made there.
    build();
    // Rows take the edit mode as a constructor argument, so a switch is passed on by having both
    // lists redraw theirs, the hidden one included.
    connect(&scope.editMode, &EditModeProvider::changed, this, [this] {
        m_activeList->redrawRows();
        m_archivedList->redrawRows();
        redraw();
    });
    // Returns a handler that keeps the list's status, so one pair of texts serves both lists. A
    // later page failing on the archived list logs "Error fetching more students", with that
    // status in the brackets.
    const auto logFailure = [](const QString &status) {
        return [status](const QString &error, bool firstPage) {
            core::log::line((firstPage ? QStringLiteral("Error fetching initial students (%1): %2")
                                       : QStringLiteral("Error fetching more students (%1): %2"))
                                .arg(status, error));
        };
    };
    connect(m_active, &core::PagedQuery::failed, this, logFailure(model::studentStatus::active));
    connect(m_archived, &core::PagedQuery::failed, this, logFailure(model::studentStatus::archived));
    m_texts->onChange([this] {
        m_activeList->redrawRows();
        m_archivedList->redrawRows();
        redraw();
    });
}

StudentsPage::~StudentsPage() = default;

void StudentsPage::build()
{
    m_states = new ui::AsyncContent(this);
    m_content = new QWidget;
    m_filterBox = new QWidget(m_content);
    auto *filterCaption = new QLabel(m_filterBox);
    m_texts->bind(filterCaption, texts::filterByClass);
    m_filter = new QComboBox(m_filterBox);
    m_filter->setObjectName(QStringLiteral("classFilter"));
    m_filter->setMinimumWidth(220);
    auto *filterLayout = new QVBoxLayout(m_filterBox);
    filterLayout->setContentsMargins(16, 12, 16, 0);
    filterLayout->addWidget(filterCaption);
    filterLayout->addWidget(m_filter);

    m_tabs = new QTabBar(m_content);
    m_tabs->setObjectName(QStringLiteral("studentTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDocumentMode(true);
    // Tab positions stand for the Tab values, 0 for active and 1 for archived, and the stacked
    // lists below follow the same order because redraw() uses m_tab as the index of both. The
    // captions stay empty until redraw() sets them.
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());

    m_lists = new QStackedWidget(m_content);
    m_activeList = new ui::PagedList(
        *m_active, [this](const auto &document, int index) { return makeRow(document, index); });
    m_activeList->setObjectName(QStringLiteral("activeList"));
    m_archivedList = new ui::PagedList(
        *m_archived, [this](const auto &document, int index) { return makeRow(document, index); });
    m_archivedList->setObjectName(QStringLiteral("archivedList"));
    m_lists->addWidget(m_activeList);
    m_lists->addWidget(m_archivedList);

    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_filterBox);
    layout->addWidget(m_tabs);
    layout->addWidget(m_lists, 1);
    m_states->setContent(m_content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_states);

    m_fab = new ui::FloatingActionButton(this);
    m_fab->setObjectName(QStringLiteral("addStudentButton"));
    connect(m_fab, &QPushButton::clicked, this, &StudentsPage::addStudent);
    // Connected only after the tabs were added: adding the first one makes it current and emits
    // currentChanged, which would reach redraw() before its widgets exist.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { selectTab(Tab(index)); });
    // activated comes from the user's choice alone, so redraw() can refill the box and set its
    // index without starting a new selection.
    connect(m_filter, &QComboBox::activated, this, [this](int index) {
        const QString id = m_filter->itemData(index).toString();
        if (!id.isEmpty())
            selectClass(id);
    });
}

void StudentsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_firstStartPending)
        return;
    // Cleared before the coroutine starts, so hiding and showing the page again, even while the
    // classes still load, does not start it twice.
    m_firstStartPending = false;
    core::async::startDetached(start(), QStringLiteral("StudentsPage"));
}

QCoro::Task<> StudentsPage::start()
{
    const core::async::Guard guard(this);
    m_loading = true;
    redraw();
    m_schoolId = m_scope.schoolContext.schoolId();
    if (!m_schoolId) {
        core::log::line(QStringLiteral(
            "CRITICAL ERROR in StudentsPage: School ID is null. Student management will be disabled."));
        ui::showMessageSoon(
            this, [this] { return m_texts->text(texts::schoolIdMissing); }, ui::MessageKind::Failure,
            std::chrono::seconds(10));
        // start() ends here with the page unavailable, and as showEvent() has used up its one
        // start, showing the page again does not retry.
        m_schoolIdValid = false;
        m_loading = false;
        redraw();
        co_return;
    }
    core::log::line(QStringLiteral("StudentsPage: Initialized with School ID: %1").arg(*m_schoolId));
    m_archived->setQuery(archivedQuery());
    auto loading = reloadClasses();
    co_await std::move(loading);
    if (!guard)
        co_return;
    // Set only after the classes were read, which keeps selectTab() from reading a list earlier. A
    // failed class read also gets here, as reloadClasses() reports it and returns normally.
    m_schoolIdValid = true;
    m_loading = false;
    redraw();
    // Without a class the active list reads nothing: it only stops loading and asks for one.
    readFirstPage(ActiveTab);
    readFirstPage(ArchivedTab);
}

// Precondition: m_schoolId holds a value, which start() has checked before calling.
QCoro::Task<> StudentsPage::reloadClasses()
{
    const core::async::Guard guard(this);
    auto reading = m_scope.schoolData.read(core::SchoolDataService::Classes, *m_schoolId);
    const core::SchoolDataService::ListRead answer = co_await std::move(reading);
    if (!guard)
        co_return;
    if (answer.failed) {
        core::log::line(QStringLiteral("Error fetching classes for dropdown: ") + answer.error);
        message(m_texts->text(texts::errorFetchingClasses)
                    .arg(core::failureText(answer.exception, m_texts->locale())));
    }
    m_classes.clear();
    for (const cloud::DocumentSnapshot &document : answer.documents)
        m_classes.append(model::SchoolClass::fromSnapshot(document));
    redraw();
}

std::optional<cloud::Query> StudentsPage::activeQuery() const
{
    if (!m_schoolId || !m_selectedClassId)
        return std::nullopt;
    using cloud::FilterOp;
    return cloud::Query(studentsPath())
        .where(model::field::status, FilterOp::Equal, cloud::Value(model::studentStatus::active))
        .where(model::field::schoolId, FilterOp::Equal, cloud::Value(*m_schoolId))
        .where(model::field::classId, FilterOp::Equal, cloud::Value(*m_selectedClassId))
        // Ordering by the class as well changes nothing under its equality filter, and would ask
        // for an index of its own.
        .orderBy(model::field::studentName);
}

cloud::Query StudentsPage::archivedQuery() const
{
    using cloud::FilterOp;
    return cloud::Query(studentsPath())
        .where(model::field::status, FilterOp::Equal, cloud::Value(model::studentStatus::archived))
        .where(model::field::schoolId, FilterOp::Equal, cloud::Value(m_schoolId.value_or(QString())))
        .orderBy(model::field::studentName);
}

// Returns without waiting for the page to be read; a failure comes back through the failed signal
// connected in the constructor.
void StudentsPage::readFirstPage(Tab tab)
{
    core::async::startDetached(pager(tab).loadFirstPage(), QStringLiteral("StudentsPage"));
}

void StudentsPage::selectTab(Tab tab)
{
    // Stored first because redraw() moves the tab bar to m_tab. A call from code thereby emits
    // currentChanged and enters this method once more, and the chain ends there since the index no
    // longer changes.
    m_tab = tab;
    redraw();
    core::PagedQuery &visible = pager(tab);
    const bool readable = tab == ArchivedTab || m_selectedClassId;
    // A list that already holds documents is shown as it is; an empty one is read again on each
    // switch, provided its query can exist.
    if (m_schoolIdValid && readable && visible.documents().isEmpty())
        readFirstPage(tab);
}

void StudentsPage::selectClass(const QString &classId)
{
    m_selectedClassId = classId;
    m_active->setQuery(activeQuery());
    redraw();
    // With the archived tab in front the read is left to selectTab(), which does it when the
    // active tab opens with no documents.
    if (m_tab == ActiveTab)
        readFirstPage(ActiveTab);
}

void StudentsPage::reloadVisibleList()
{
    pager(m_tab).reset();
    readFirstPage(m_tab);
}

void StudentsPage::resetBoth()
{
    m_active->reset();
    m_archived->reset();
    readFirstPage(ActiveTab);
    readFirstPage(ArchivedTab);
}

QString StudentsPage::classNameOf(const model::SchoolClass &schoolClass) const
{
    return schoolClass.name.value_or(m_texts->text(texts::unnamedClass));
}

QString StudentsPage::classNameById(const QString &classId) const
{
    for (const model::SchoolClass &schoolClass : std::as_const(m_classes)) {
        if (schoolClass.id == classId)
            return classNameOf(schoolClass);
    }
    return m_texts->text(texts::unnamedClass);
}

void StudentsPage::fillClassChoices(QComboBox *box, const std::optional<QString> &selected) const
{
    box->clear();
    for (const model::SchoolClass &schoolClass : std::as_const(m_classes))
        box->addItem(classNameOf(schoolClass), schoolClass.id);
    // Set explicitly because adding to an empty box selects the first item. findData() gives -1
    // for a class no longer in the list, so the placeholder shows then, as it does with no
    // selection.
    box->setCurrentIndex(selected ? box->findData(*selected) : -1);
}

QString StudentsPage::nameOf(const model::Student &student) const
{
    return student.studentName.value_or(m_texts->text(texts::thisStudent));
}

void StudentsPage::message(const QString &text, ui::MessageKind kind)
{
    ui::showMessage(this, text, kind);
}

QWidget *StudentsPage::makeRow(const cloud::DocumentSnapshot &document, int index)
{
    auto *row = new StudentRow(model::Student::fromSnapshot(document), index, m_scope.editMode.isEditMode(),
                               *m_texts);
    const model::Student student = row->student();
    // The handlers capture copies, so they do not depend on the row staying alive.
    // openAccessCode() and openParents() get the whole snapshot, the other actions the parsed
    // student.
    connect(row, &StudentRow::manageCodeRequested, this, [this, document] { openAccessCode(document); });
    connect(row, &StudentRow::parentsRequested, this, [this, document] { openParents(document); });
    connect(row, &StudentRow::editRequested, this, [this, student] { editStudent(student); });
    connect(row, &StudentRow::archiveRequested, this, [this, student] { archiveStudent(student); });
    connect(row, &StudentRow::unarchiveRequested, this, [this, student] { unarchiveStudent(student); });
    connect(row, &StudentRow::deleteRequested, this, [this, student] { deleteStudent(student); });
    return row;
}

void StudentsPage::redraw()
{
    const ui::TextBinder &t = *m_texts;
    // Loading is tested first because m_schoolIdValid is still false during start(), and the error
    // would show otherwise.
    if (m_loading)
        m_states->showLoading();
    else if (!m_schoolIdValid)
        m_states->showError(t(texts::unavailable));
    else
        m_states->showContent();

    m_tabs->setTabText(ActiveTab, t(texts::activeTab));
    m_tabs->setTabText(ArchivedTab, t(texts::archivedTab));
    m_tabs->setCurrentIndex(m_tab);
    m_lists->setCurrentIndex(m_tab);
    m_filterBox->setVisible(m_tab == ActiveTab);

    const QSignalBlocker blocker(m_filter);
    m_filter->setPlaceholderText(t(texts::filterHint));
    fillClassChoices(m_filter, m_selectedClassId);

    const QString noStudents = t(texts::noStudents);
    m_activeList->setEmptyText(!m_schoolIdValid     ? t(texts::listUnavailable)
                               : !m_selectedClassId ? t(texts::selectClassToView)
                                                    : noStudents.arg(model::studentStatus::active));
    m_archivedList->setEmptyText(m_schoolIdValid ? noStudents.arg(model::studentStatus::archived)
                                                 : t(texts::listUnavailable));

    const bool editMode = m_scope.editMode.isEditMode();
    m_fab->setVisible(m_tab == ActiveTab && !m_loading && m_schoolIdValid);
    // In edit mode without a class the button is muted yet enabled, so a click still reaches
    // addStudent(). In view mode it is disabled.
    m_fab->setEnabled(editMode);
    m_fab->setLabel(!editMode            ? t(texts::disabledInViewMode)
                    : !m_selectedClassId ? t(texts::selectClassToAdd)
                                         : t(texts::addNewStudent));
    m_fab->setMuted(!editMode || !m_selectedClassId);
}

// The box comes back without a parent, so the caller has to place it in a widget or layout. Its
// choices are those of the moment; a later reloadClasses() does not refill it.
QComboBox *StudentsPage::classPicker(const std::optional<QString> &selected) const
{
    auto *picker = new QComboBox;
    picker->setObjectName(QStringLiteral("classPicker"));
    picker->setPlaceholderText(m_texts->text(texts::chooseClass));
    fillClassChoices(picker, selected);
    return picker;
}

} // namespace orvella::features::admin::students
