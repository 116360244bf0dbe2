/*
 * Lets an admin choose a teacher, tick classes and subjects, and store both id lists on the
 * teacher's account document. load() fills the teacher, class and subject lists, and
 * selectTeacher() combines them with the stored ids into two lists of ticks. Those ticks hold the
 * unsaved state: chips write to them through setTicked(), and rebuildTicks() can recreate the
 * chips from them at any time. save() copies the ticked ids and passes them to saveSelection(),
 * which writes them and loads the lists again. A failed read sets m_failure, which blocks saving
 * until a later load succeeds.
 */
#include "TeacherAssignmentsTab.h"

#include "TeachersTexts.h"
#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolDataService.h"
#include "features/admin/EditModeProvider.h"
#include "ui/AsyncContent.h"
#include "ui/BusyButton.h"
#include "ui/Chip.h"
#include "ui/FlowLayout.h"
#include "ui/LayoutAlignment.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvella::features::admin::teachers {

namespace {

const QString context = QStringLiteral("TeacherAssignmentsTab");

// Makes one tick per existing item, in the order of the items. With items A and B and assigned ids
// B and X, the result is A unticked and B ticked. It relies only on id and name, so classes and
// subjects share it.
QList<TeacherAssignmentsTab::Tick> ticksFor(const auto &items, const QStringList &assigned)
{
    QList<TeacherAssignmentsTab::Tick> ticks;
    for (const auto &item : items)
        ticks.append({item.id, item.name, assigned.contains(item.id)});
    return ticks;
}

// The ids come out in display order, not in the order of clicking. With nothing ticked the list is
// empty, and saving it takes away all assignments of that kind.
QStringList tickedIds(const QList<TeacherAssignmentsTab::Tick> &ticks)
{
    QStringList ids;
    for (const TeacherAssignmentsTab::Tick &tick : ticks) {
        if (tick.ticked)
            ids.append(tick.id);
    }
    return ids;
}

QLabel *centredText(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    ui::Theme::setTextRole(label, "muted");
    return label;
}

} // namespace

// Builds the page and starts the first read. The tick layout has to exist before load() is called,
// since load() runs rebuildTicks() before it first waits.
TeacherAssignmentsTab::TeacherAssignmentsTab(AdminScope &scope, QString schoolId, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_schoolId(std::move(schoolId)),
      m_texts(new ui::TextBinder(*scope.app.localeProvider, this)), m_teacherBox(new QComboBox(this)),
      m_failureText(new QLabel(this)), m_retryButton(new QPushButton(this)), m_failureRow(new QWidget(this)),
      m_content(new ui::AsyncContent(this)), m_ticksHost(new QWidget),
      m_updateButton(new ui::BusyButton(this))
{
    setObjectName(QStringLiteral("teacherAssignmentsTab"));
    auto *caption = new QLabel(this);
    caption->setObjectName(QStringLiteral("selectTeacherCaption"));
    ui::Theme::setTextRole(caption, "muted");
    m_texts->bind(caption, texts::selectTeacher);
    ui::alignWithLayout(caption);
    m_teacherBox->setObjectName(QStringLiteral("teacherBox"));
    m_teacherBox->setMinimumWidth(260);
    // Keeps the width tied to the minimum contents length below, whatever the length of the
    // teachers' names.
    m_teacherBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_teacherBox->setMinimumContentsLength(24);

    m_failureText->setObjectName(QStringLiteral("assignmentsFailure"));
    m_failureText->setWordWrap(true);
    m_failureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui::Theme::setTextRole(m_failureText, "error");
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    m_texts->bind(m_retryButton, texts::retry);
    // Placing the text and the button in this layout moves them from the tab to m_failureRow, so
    // showing or hiding the row covers both.
    auto *failureLayout = new QHBoxLayout(m_failureRow);
    failureLayout->setContentsMargins(0, 0, 0, 0);
    failureLayout->addWidget(m_failureText, 1);
    failureLayout->addWidget(m_retryButton, 0, Qt::AlignTop);
    m_failureRow->hide();

    m_content->setObjectName(QStringLiteral("assignmentsContent"));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_ticksLayout = new QVBoxLayout(m_ticksHost);
    m_ticksLayout->setContentsMargins(0, 8, 0, 8);
    m_ticksLayout->setSpacing(10);
    scroll->setWidget(m_ticksHost);
    m_content->setContent(scroll);

    // The caption is not bound to a text here, because it depends on m_saving; redraw() sets it.
    m_updateButton->setObjectName(QStringLiteral("updateAssignmentsButton"));
    m_updateButton->setProperty("variant", QStringLiteral("primary"));
    m_updateButton->setMinimumHeight(40);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(caption);
    layout->addWidget(m_teacherBox, 0, Qt::AlignLeading);
    layout->addWidget(m_failureRow);
    layout->addWidget(m_content, 1);
    layout->addWidget(m_updateButton);

    // The signal activated comes from user choices only, so the setCurrentIndex() calls in this
    // class do not lead back into selectTeacher().
    connect(m_teacherBox, &QComboBox::activated, this,
            [this](int index) { selectTeacher(m_teacherBox->itemData(index).toString()); });
    connect(m_retryButton, &QPushButton::clicked, this, &TeacherAssignmentsTab::reload);
    connect(m_updateButton, &QPushButton::clicked, this, &TeacherAssignmentsTab::save);
    // Chips take their enabled state when they are built, so a change of edit mode needs new
    // chips. Ticks not yet saved survive, as they live in the tick lists.
    connect(&scope.editMode, &EditModeProvider::changed, this, [this] {
        rebuildTicks();
        redraw();
    });
    // The box entries, the headings and the chip fallback names are not bound to the binder and
    // have to be made again in the new language.
    m_texts->onChange([this] {
        fillTeacherBox();
        rebuildTicks();
        redraw();
    });
    core::async::startDetached(load(), context);
}

TeacherAssignmentsTab::~TeacherAssignmentsTab() = default;

QPushButton *TeacherAssignmentsTab::updateButton() const
{
    return m_updateButton;
}

// Starts over: the chosen teacher and unsaved ticks are dropped before the lists are read. Code
// that has to keep them calls load() directly.
void TeacherAssignmentsTab::reload()
{
    core::log::line(QStringLiteral("Refreshing teacher assignment data..."));
    m_selected.reset();
    m_classTicks.clear();
    m_subjectTicks.clear();
    core::async::startDetached(load(), context);
}

// Replaces the three lists and redraws, leaving m_selected and the ticks alone. Advancing the
// generation makes an earlier run that is still waiting stale, so its late answer is not applied
// over the newer one.
QCoro::Task<> TeacherAssignmentsTab::load()
{
    m_loadGeneration.advance();
    const core::async::Guard guard(this, m_loadGeneration);
    m_loading = true;
    // With m_loading set, this removes the chips and builds none, so no tick can be changed by
    // hand while the lists are being read.
    rebuildTicks();
    redraw();
    // The three reads run together.
    core::SchoolDataService &data = m_scope.schoolData;
    auto teachersRead = data.read(core::SchoolDataService::Teachers, m_schoolId);
    auto classesRead = data.read(core::SchoolDataService::Classes, m_schoolId);
    auto subjectsRead = data.read(core::SchoolDataService::Subjects, m_schoolId);
    const core::SchoolDataService::ListRead teachers = co_await std::move(teachersRead);
    const core::SchoolDataService::ListRead classes = co_await std::move(classesRead);
    const core::SchoolDataService::ListRead subjects = co_await std::move(subjectsRead);
    if (!guard)
        co_return;
    // The lists are replaced even if one of the reads failed; m_failure, set below, then keeps
    // save() from using them.
    m_teachers.clear();
    for (const cloud::DocumentSnapshot &document : teachers.documents)
        m_teachers.append(model::UserRecord::fromSnapshot(document));
    m_classes.clear();
    for (const cloud::DocumentSnapshot &document : classes.documents)
        m_classes.append(model::SchoolClass::fromSnapshot(document));
    m_subjects.clear();
    for (const cloud::DocumentSnapshot &document : subjects.documents)
        m_subjects.append(model::Subject::fromSnapshot(document));
    // An unread list is not an empty one: saving over it would wipe the teacher's assignments.
    m_failure.reset();
    // A failed read is reported in its result. The first failure in the order teachers, classes,
    // subjects is the one shown: if classes and subjects both fail, the text is about the classes.
    for (const core::SchoolDataService::ListRead *read : {&teachers, &classes, &subjects}) {
        if (read->failed && !m_failure)
            m_failure = core::failureText(read->exception, m_texts->locale());
    }
    // Has to come before rebuildTicks(), which builds nothing while m_loading is true.
    m_loading = false;
    fillTeacherBox();
    rebuildTicks();
    redraw();
}

// Refills the box and finds the chosen teacher again by id, since a teacher at index 4 may sit at
// index 5 after a read. Index -1 brings up the placeholder.
void TeacherAssignmentsTab::fillTeacherBox()
{
    const QSignalBlocker blocker(m_teacherBox);
    m_teacherBox->clear();
    m_teacherBox->setPlaceholderText(m_texts->text(texts::chooseTeacherHint));
    for (const model::UserRecord &teacher : std::as_const(m_teachers))
        m_teacherBox->addItem(teacher.fullName.value_or(m_texts->text(texts::unnamedTeacher)), teacher.id);
    m_teacherBox->setCurrentIndex(m_selected ? m_teacherBox->findData(*m_selected) : -1);
}

// Makes a teacher current and derives the ticks from the lists already in memory, without a read.
// Unsaved ticks of the previous teacher are lost. An empty id means no selection.
void TeacherAssignmentsTab::selectTeacher(const QString &teacherId)
{
    m_selected = teacherId.isEmpty() ? std::nullopt : std::optional<QString>(teacherId);
    m_classTicks.clear();
    m_subjectTicks.clear();
    const auto teacher =
        std::find_if(m_teachers.cbegin(), m_teachers.cend(),
                     [&](const model::UserRecord &record) { return record.id == teacherId; });
    if (m_selected && teacher != m_teachers.cend()) {
        // Ids of classes or subjects that no longer exist get no tick, and the next save drops them.
        m_classTicks = ticksFor(m_classes, teacher->assignedClassIds);
        m_subjectTicks = ticksFor(m_subjects, teacher->assignedSubjectIds);
    } else if (m_selected) {
        core::log::line(QStringLiteral("Error loading teacher assignments for %1: %2")
                            .arg(teacherId, QStringLiteral("the teacher is not in the list")));
    }
    {
        // The box already shows the teacher after a user's choice, but a direct call has to move
        // it. The extra scope ends the signal block before the redraw.
        const QSignalBlocker blocker(m_teacherBox);
        m_teacherBox->setCurrentIndex(m_selected ? m_teacherBox->findData(*m_selected) : -1);
    }
    rebuildTicks();
    redraw();
}

// Changes the tick data alone, with no redraw, because a clicked chip already shows its new state.
// Both lists are searched, so the caller need not say whether the id is a class or a subject; an
// unknown id changes nothing.
void TeacherAssignmentsTab::setTicked(const QString &id, bool ticked)
{
    for (QList<Tick> *ticks : {&m_classTicks, &m_subjectTicks}) {
        for (Tick &tick : *ticks) {
            if (tick.id == id)
                tick.ticked = ticked;
        }
    }
}

// The fallback text covers three cases: no selection, a selected id that is not in the list, and a
// teacher without a name.
QString TeacherAssignmentsTab::teacherName() const
{
    for (const model::UserRecord &teacher : m_teachers) {
        if (m_selected && teacher.id == *m_selected && teacher.fullName)
            return *teacher.fullName;
    }
    return m_texts->text(texts::unnamedTeacher);
}

// Throws away the headings and chips and builds them again from the ticks. Callers set m_selected,
// m_loading and m_saving first, since the result depends on all three.
void TeacherAssignmentsTab::rebuildTicks()
{
    // takeAt() passes the layout item to the caller, and deleting that item does not delete its
    // widget, so both are deleted. For the stretch at the end widget() is null, and deleting null
    // does nothing.
    while (QLayoutItem *item = m_ticksLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The labels were just deleted, so the pointers are cleared before the early return below can
    // leave them dangling.
    m_classesHeading = m_subjectsHeading = nullptr;
    if (!m_selected || m_loading)
        return;
    const QString name = m_texts->isolate(teacherName());
    m_classesHeading = new QLabel(m_texts->text(texts::assignClassesFor).arg(name), m_ticksHost);
    m_classesHeading->setObjectName(QStringLiteral("classesHeading"));
    ui::Theme::setTextRole(m_classesHeading, "heading");
    m_classesHeading->setWordWrap(true);
    ui::alignWithLayout(m_classesHeading);
    m_ticksLayout->addWidget(m_classesHeading);
    m_ticksLayout->addWidget(
        tickArea(m_classTicks, m_texts->text(texts::unnamedClass), m_texts->text(texts::noClasses)));
    auto *divider = new QFrame(m_ticksHost);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_ticksLayout->addWidget(divider);
    m_subjectsHeading = new QLabel(m_texts->text(texts::assignSubjectsFor).arg(name), m_ticksHost);
    m_subjectsHeading->setObjectName(QStringLiteral("subjectsHeading"));
    ui::Theme::setTextRole(m_subjectsHeading, "heading");
    m_subjectsHeading->setWordWrap(true);
    ui::alignWithLayout(m_subjectsHeading);
    m_ticksLayout->addWidget(m_subjectsHeading);
    m_ticksLayout->addWidget(
        tickArea(m_subjectTicks, texts::unnamedSubjectEnglish, m_texts->text(texts::noSubjects)));
    // Takes up the spare height so that the headings and chips stay together at the top.
    m_ticksLayout->addStretch();
}

// Returns the chips for one list, or a centred note if the list is empty. The caller puts the
// result into the tick layout, from which the next rebuildTicks() deletes it.
QWidget *TeacherAssignmentsTab::tickArea(QList<Tick> &ticks, const QString &unnamed, const QString &none)
{
    if (ticks.isEmpty()) {
        QLabel *label = centredText(m_ticksHost, none);
        label->setObjectName(QStringLiteral("noTicks"));
        return label;
    }
    auto *area = new QWidget(m_ticksHost);
    auto *flow = new ui::FlowLayout(area, 8, 4);
    const bool editMode = m_scope.editMode.isEditMode();
    for (const Tick &tick : std::as_const(ticks)) {
        auto *chip = new ui::Chip(tick.name.value_or(unnamed), area);
        chip->setObjectName(QStringLiteral("tick_") + tick.id);
        chip->setTickBox(true);
        // Set before the signal is connected, so that showing the stored state does not call
        // setTicked().
        chip->setSelected(tick.ticked);
        // Locked during a save, because the ids being written were copied when it began and a
        // later tick would not be part of them.
        chip->setEnabled(editMode && !m_saving);
        // Captures a copy of the id, as the tick lists can be replaced while the chip still
        // exists.
        connect(chip, &ui::Chip::selectedChanged, this,
                [this, id = tick.id](bool selected) { setTicked(id, selected); });
        flow->addWidget(chip);
    }
    return area;
}

// Loading takes priority over the hint to choose a teacher, so that hint appears only once the
// lists have been read. Chips are not touched here; their state changes through rebuildTicks().
void TeacherAssignmentsTab::redraw()
{
    if (m_loading)
        m_content->showLoading(m_texts->text(texts::loading));
    else if (!m_selected)
        m_content->showEmpty(m_texts->text(texts::selectTeacherFirst));
    else
        m_content->showContent();
    m_failureRow->setVisible(m_failure.has_value());
    if (m_failure)
        m_failureText->setText(m_texts->text(texts::assignmentsNotLoaded).arg(m_texts->isolate(*m_failure)));
    const bool editMode = m_scope.editMode.isEditMode();
    m_updateButton->setText(m_texts->text(m_saving ? texts::saving : texts::updateAssignments));
    m_updateButton->setBusy(m_saving);
    // The missing selection is deliberately not a condition: the button stays usable, and save()
    // answers with a message asking for a teacher.
    m_updateButton->setEnabled(editMode && !m_saving && !m_loading && !m_failure);
}

void TeacherAssignmentsTab::save()
{
    if (!m_selected) {
        ui::showMessage(this, m_texts->text(texts::pleaseSelectTeacher), ui::MessageKind::Failure);
        return;
    }
    if (m_saving || m_failure || m_loading)
        return;
    // The ids are gathered at this moment, so the write does not depend on what happens to the
    // tick lists afterwards.
    core::async::startDetached(saveSelection(*m_selected, tickedIds(m_classTicks), tickedIds(m_subjectTicks)),
                               context);
}

// Stores the assignments, then reads the lists again. The parameters are values because the
// coroutine goes on after save() has returned and its temporaries are gone.
QCoro::Task<> TeacherAssignmentsTab::saveSelection(QString teacherId, QStringList classIds,
                                                   QStringList subjectIds)
{
    // Must not be tied to the load generation: the nested load() below advances it, and the guard
    // would then look stale right after a successful save.
    const core::async::Guard guard(this);
    const core::LocaleProvider &locale = m_texts->locale();
    // Set before rebuildTicks(), so that the new chips come up disabled.
    m_saving = true;
    rebuildTicks();
    redraw();
    std::optional<QString> failure;
    try {
        // Both lists and the time go out in a single update. Whole lists are sent, not
        // differences, so unticking a class removes it simply by leaving its id out.
        auto write = m_scope.app.store->update(
            cloud::CollectionPath::parse(model::collection::users).document(teacherId),
            {{model::field::assignedClassIds, cloud::Value(model::toValueArray(classIds))},
             {model::field::assignedSubjectIds, cloud::Value(model::toValueArray(subjectIds))},
             {model::field::assignmentsUpdatedAt, cloud::Value(m_scope.app.clock->now())}});
        co_await std::move(write);
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    if (!guard)
        co_return;
    if (failure) {
        core::log::line(QStringLiteral("Error updating teacher assignments: ") + *failure);
        ui::showMessage(this, m_texts->text(texts::assignmentsFailed).arg(m_texts->isolate(*failure)),
                        ui::MessageKind::Failure);
    } else {
        // Read back through a cleared cache; the teacher and the ticks on screen stay.
        m_scope.schoolData.clear();
        const QList<Tick> classTicks = m_classTicks;
        const QList<Tick> subjectTicks = m_subjectTicks;
        // Uses load() and not reload(), which would clear the selected teacher. m_saving is still
        // true here, so the chips built at the end of that load are disabled.
        auto loading = load();
        co_await std::move(loading);
        if (!guard)
            co_return;
        m_classTicks = classTicks;
        m_subjectTicks = subjectTicks;
        ui::showMessage(this, m_texts->text(texts::assignmentsUpdated), ui::MessageKind::Success);
    }
    // Cleared on success and failure alike, and before the rebuild, which then makes chips that
    // can be used again in edit mode. After a failed write the ticks are unchanged, so the admin
    // can try again.
    m_saving = false;
    rebuildTicks();
    redraw();
}

} // namespace orvella::features::admin::teachers
