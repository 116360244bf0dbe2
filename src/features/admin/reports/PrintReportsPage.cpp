/*
 * Shows a page with a student filter and a class picker, then turns the chosen class into a PDF
 * list and hands it to delivery. The first show starts start(), which loads the font and the
 * school's classes and moves the page from loading to ready or unavailable. The choices live in
 * members rather than in the combo boxes, and redraw() rebuilds the visible state from those
 * members after each change. generate() checks the preconditions, and generateReport() then
 * queries, builds the bytes on a worker thread and calls deliver(). Both coroutines check a guard
 * after each wait, because the page may be destroyed in the meantime.
 */
#include "PrintReportsPage.h"

#include "ReportDelivery.h"
#include "ReportFileName.h"
#include "ReportsTexts.h"
#include "cloud/Clock.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/model/Student.h"
#include "core/state/SchoolContext.h"
#include "core/state/SchoolDataService.h"
#include "ui/AsyncContent.h"
#include "ui/Icons.h"
#include "ui/MessageBar.h"
#include "ui/ProgressRing.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>

namespace orvella::features::admin::reports {

PrintReportsPage::PrintReportsPage(AdminScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_texts(new ui::TextBinder(*scope.app.localeProvider, this))
{
    setObjectName(QStringLiteral("printReportsPage"));
    build();
    // Combo box items and the state texts are set by redraw() rather than bound, so a change of
    // language needs a full redraw. This comes after build(), as redraw() uses the widgets made
    // there.
    m_texts->onChange([this] { redraw(); });
}

PrintReportsPage::~PrintReportsPage() = default;

void PrintReportsPage::build()
{
    m_states = new ui::AsyncContent(this);
    auto *content = new QWidget;
    auto *heading = new QLabel(content);
    ui::Theme::setTextRole(heading, "title");
    m_texts->bind(heading, texts::heading);
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);

    auto *filterLabel = new QLabel(content);
    m_texts->bind(filterLabel, texts::filterLabel);
    m_filter = new QComboBox(content);
    m_filter->setObjectName(QStringLiteral("reportFilter"));
    auto *classLabel = new QLabel(content);
    m_texts->bind(classLabel, texts::classLabel);
    m_classPicker = new QComboBox(content);
    m_classPicker->setObjectName(QStringLiteral("reportClassPicker"));

    m_generate = new QPushButton(content);
    m_generate->setObjectName(QStringLiteral("generatePdfButton"));
    m_generate->setIcon(ui::Icons::icon(ui::IconName::Print, ui::Theme::onPrimary));
    m_generate->setProperty("variant", QStringLiteral("primary"));
    m_generate->setMinimumHeight(44);
    m_texts->bind(m_generate, texts::generate);

    m_progress = new QWidget(content);
    m_progress->setObjectName(QStringLiteral("generatingIndicator"));
    auto *ring = new ui::ProgressRing(m_progress);
    m_progressText = new QLabel(m_progress);
    m_texts->bind(m_progressText, texts::generating);
    auto *progressLayout = new QHBoxLayout(m_progress);
    progressLayout->setContentsMargins(0, 8, 0, 8);
    progressLayout->addStretch();
    progressLayout->addWidget(ring);
    progressLayout->addWidget(m_progressText);
    progressLayout->addStretch();

    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(heading);
    layout->addWidget(divider);
    layout->addSpacing(8);
    layout->addWidget(filterLabel);
    layout->addWidget(m_filter);
    layout->addSpacing(8);
    layout->addWidget(classLabel);
    layout->addWidget(m_classPicker);
    layout->addSpacing(16);
    layout->addWidget(m_generate);
    layout->addWidget(m_progress);
    layout->addStretch(1);
    m_states->setContent(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_states);

    // Index 1 is the unlinked entry because redraw() adds "all" first and "unlinked" second; the
    // two orders must stay in step. The signal activated fires for the user's choice and not when
    // redraw() sets the index, so redrawing from here does not loop.
    connect(m_filter, &QComboBox::activated, this, [this](int index) { setUnlinkedOnly(index == 1); });
    connect(m_classPicker, &QComboBox::activated, this, [this](int index) {
        // The item data holds the class id that redraw() stored with the name, so two classes with
        // the same name stay distinct. An entry without an id selects nothing.
        const QString id = m_classPicker->itemData(index).toString();
        if (!id.isEmpty())
            selectClass(id);
    });
    connect(m_generate, &QPushButton::clicked, this, &PrintReportsPage::generate);
}

void PrintReportsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_firstStartPending)
        return;
    // Cleared before the start, so hiding and showing the page again neither reads the classes a
    // second time nor appends them twice to m_classes.
    m_firstStartPending = false;
    core::async::startDetached(start(), QStringLiteral("PrintReportsPage"));
}

QCoro::Task<> PrintReportsPage::start()
{
    const core::async::Guard guard(this);
    const StudentListPdf::FontLoad font = StudentListPdf::loadFont();
    // A missing font does not stop the page: m_fontFamily stays unset and an empty family name is
    // passed on to the PDF code.
    if (font.family) {
        m_fontFamily = font.family;
        core::log::line(QStringLiteral("Custom PDF font loaded successfully."));
    } else {
        core::log::line(
            QStringLiteral("Error loading custom PDF font: %1. PDF will use default fonts.").arg(font.error));
    }
    m_loading = true;
    redraw();
    // Without a school id there is nothing to filter by, so the classes are not read and m_ready
    // stays false. redraw() then shows the unavailable state, and generate() refuses to run.
    m_schoolId = m_scope.schoolContext.schoolId();
    if (!m_schoolId) {
        core::log::line(QStringLiteral(
            "CRITICAL ERROR in PrintReportsPage: School ID is null. Features will be disabled."));
        ui::showMessage(this, m_texts->text(texts::schoolIdMissing), ui::MessageKind::Failure,
                        std::chrono::seconds(10));
        m_ready = false;
        m_loading = false;
        redraw();
        co_return;
    }
    core::log::line(QStringLiteral("PrintReportsPage: Initialized with School ID: %1").arg(*m_schoolId));
    auto reading = m_scope.schoolData.read(core::SchoolDataService::Classes, *m_schoolId);
    const core::SchoolDataService::ListRead answer = co_await std::move(reading);
    // The page may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!guard)
        co_return;
    // A failed read is reported, yet the page still becomes ready with whatever documents the
    // answer holds. While no class can be picked, generate() only asks for a selection.
    if (answer.failed) {
        core::log::line(QStringLiteral("Error fetching classes for print report dropdown: ") + answer.error);
        message(m_texts->text(texts::errorFetchingClasses)
                    .arg(core::failureText(answer.exception, m_texts->locale())));
    }
    for (const cloud::DocumentSnapshot &document : answer.documents)
        m_classes.append(model::SchoolClass::fromSnapshot(document));
    m_ready = true;
    m_loading = false;
    redraw();
}

void PrintReportsPage::redraw()
{
    const ui::TextBinder &t = *m_texts;
    // Loading is tested first because m_ready is also false while the first read runs; the other
    // order would show the error state during a normal start.
    if (m_loading)
        m_states->showLoading(t(texts::loading));
    else if (!m_ready)
        m_states->showError(t(texts::unavailable));
    else
        m_states->showContent();

    // Clearing and refilling a combo box changes its current index, so its signals are blocked
    // until the end of the function. The selection survives because it is restored from
    // m_unlinkedOnly, and below from m_selectedClassId.
    const QSignalBlocker filterBlocker(m_filter);
    m_filter->clear();
    m_filter->addItem(t(texts::filterAll));
    m_filter->addItem(t(texts::filterUnlinked));
    m_filter->setCurrentIndex(m_unlinkedOnly ? 1 : 0);

    const QSignalBlocker classBlocker(m_classPicker);
    m_classPicker->clear();
    m_classPicker->setPlaceholderText(t(texts::classHint));
    for (const model::SchoolClass &schoolClass : std::as_const(m_classes))
        m_classPicker->addItem(schoolClass.name.value_or(t(texts::unnamedClass)), schoolClass.id);
    // findData() answers -1 for an id that is not in the list, the same index as for no selection,
    // so the placeholder shows in both cases.
    m_classPicker->setCurrentIndex(m_selectedClassId ? m_classPicker->findData(*m_selectedClassId) : -1);

    // The button and the progress row take turns: exactly one of them is meant to be visible,
    // depending on m_generating.
    m_generate->setVisible(!m_generating);
    m_generate->setEnabled(!m_generating);
    m_progress->setVisible(m_generating);
}

void PrintReportsPage::selectClass(const QString &classId)
{
    m_selectedClassId = classId;
    redraw();
}

void PrintReportsPage::setUnlinkedOnly(bool unlinkedOnly)
{
    m_unlinkedOnly = unlinkedOnly;
    redraw();
}

// Gives the translated "unnamed" text both for a class without a name and for an id not in
// m_classes. The result goes into the messages, the list's title and the file name.
QString PrintReportsPage::classNameOf(const QString &classId) const
{
    for (const model::SchoolClass &schoolClass : m_classes) {
        if (schoolClass.id == classId)
            return schoolClass.name.value_or(m_texts->text(texts::unnamedClass));
    }
    return m_texts->text(texts::unnamedClass);
}

void PrintReportsPage::message(const QString &text)
{
    ui::showMessage(this, text, ui::MessageKind::Failure);
}

void PrintReportsPage::generate()
{
    // Ignores a second request while one runs. QCoro tasks start eagerly, so generateReport() has
    // already set m_generating when this function returns.
    if (m_generating)
        return;
    // generateReport() dereferences m_schoolId and m_selectedClassId without a check. This test
    // covers both, since m_ready becomes true only after start() has found a school id.
    if (!m_ready || !m_selectedClassId) {
        message(m_texts->text(texts::selectClass));
        return;
    }
    core::async::startDetached(generateReport(), QStringLiteral("PrintReportsPage"));
}

QCoro::Task<> PrintReportsPage::generateReport()
{
    const core::async::Guard guard(this);
    const core::LocaleProvider &locale = m_texts->locale();
    m_generating = true;
    redraw();
    // The class name, filter and font are copied before the first wait. The pickers stay usable
    // during generation, so reading the members later could put another class's name over the rows
    // already queried.
    const QString className = classNameOf(*m_selectedClassId);
    const bool unlinkedOnly = m_unlinkedOnly;
    const QString fontFamily = m_fontFamily.value_or(QString());
    using cloud::FilterOp;
    cloud::Query query =
        cloud::Query(cloud::CollectionPath::parse(model::collection::students))
            .where(model::field::schoolId, FilterOp::Equal, cloud::Value(*m_schoolId))
            .where(model::field::classId, FilterOp::Equal, cloud::Value(*m_selectedClassId))
            .where(model::field::status, FilterOp::Equal, cloud::Value(model::studentStatus::active));
    // Equal to an empty list: a student whose list is missing is left out, as is one with a parent.
    if (unlinkedOnly)
        query =
            query.where(model::field::linkedParentUids, FilterOp::Equal, cloud::Value(cloud::ValueArray{}));
    query = query.orderBy(model::field::studentName);

    // Declared outside the try block because deliver() needs both after it.
    StudentList list;
    QByteArray pdf;
    try {
        auto reading = m_scope.app.store->getQuery(query);
        const QList<cloud::DocumentSnapshot> documents = co_await std::move(reading);
        if (!guard)
            co_return;
        // A missing field becomes an empty cell, so an incomplete student record still gets its
        // row.
        for (const cloud::DocumentSnapshot &document : documents) {
            const model::Student student = model::Student::fromSnapshot(document);
            list.rows.append({student.studentName.value_or(QString()), student.className.value_or(QString()),
                              student.studentAccessCode.value_or(QString())});
        }
        // An empty result is not a failure: the busy state ends, the message names the filter that
        // found nobody, and no PDF is built.
        if (list.rows.isEmpty()) {
            m_generating = false;
            redraw();
            message(
                (unlinkedOnly ? m_texts->text(texts::noUnlinkedStudents) : m_texts->text(texts::noStudents))
                    .arg(m_texts->isolate(className)));
            co_return;
        }
        // The list must be complete before the worker starts, because the lambda below takes a
        // copy of it. Working on copies, the worker reads no page member and can finish even if
        // the page is gone.
        list.title = StudentListPdf::title(unlinkedOnly, className);
        list.generated = StudentListPdf::generatedLine(m_scope.app.clock->nowDateTime().toLocalTime());
        // Off the user-interface thread, so that the page keeps drawing its progress.
        QFuture<QByteArray> building =
            QtConcurrent::run([list, fontFamily] { return StudentListPdf::build(list, fontFamily); });
        pdf = co_await building;
        if (!guard)
            co_return;
    } catch (...) {
        // Takes exceptions from the query, the conversion and the build alike. The error is logged
        // even when the page no longer exists; only the message needs a living page.
        const QString error = core::failureText(std::current_exception(), locale);
        core::log::line(QStringLiteral("Error generating or handling PDF report (outer try): ") + error);
        if (!guard.ownerAlive())
            co_return;
        m_generating = false;
        redraw();
        message(m_texts->text(texts::errorGenerating).arg(error));
        co_return;
    }
    // The busy state covers reading and building only, so the button is back before the print
    // dialog opens.
    m_generating = false;
    redraw();
    deliver(pdf, list, className);
}

void PrintReportsPage::deliver(const QByteArray &pdf, const StudentList &list, const QString &className)
{
    // The PDF bytes serve only the saved copy. For a printer the list is painted afresh through
    // the callback, which owns copies because it runs after this function has returned.
    const QString fontFamily = m_fontFamily.value_or(QString());
    deliverPdf(
        this, *m_texts, m_scope.app.openUrl, printJobName(className), reportFileName(className), pdf,
        [list, fontFamily](QPagedPaintDevice &printer) { StudentListPdf::paint(printer, list, fontFamily); });
}

} // namespace orvella::features::admin::reports
