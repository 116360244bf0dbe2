/*
 * Shows the payment report of one class and acts on it: the first show loads the classes, a choice
 * arms the generate button, and the fetched rows then feed the cards, the reminders and both
 * exports. The slow work runs in three detached coroutines, which set a busy flag, redraw, wait on
 * the payment service and touch the view again only if it is still alive. What is seen follows
 * from the fields: change them first, then call redraw, and drawRows as well when m_rows changed.
 * The exports take the rows and the class name stored with them, not the current choice.
 */
#include "PaymentReportsView.h"

#include "ReportTexts.h"
#include "cloud/Clock.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "features/AppContext.h"
#include "features/admin/reports/PrintDialogSeam.h"
#include "features/admin/reports/ReportDelivery.h"
#include "features/admin/reports/ReportFile.h"
#include "features/admin/reports/ReportFileName.h"
#include "features/admin/reports/StudentListPdf.h"
#include "features/payments/PaymentStatusLook.h"
#include "features/payments/PaymentsTexts.h"
#include "ui/AmountField.h"
#include "ui/AsyncContent.h"
#include "ui/Card.h"
#include "ui/CardColumn.h"
#include "ui/Chip.h"
#include "ui/FloatingActionButton.h"
#include "ui/Icons.h"
#include "ui/LayoutAlignment.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace orvella::features::payments::reports {

namespace reportFiles = admin::reports;

namespace {

// Handed to startDetached with each coroutine started here. In the constructor the parameter of
// the same name hides it.
const QString context = QStringLiteral("PaymentReportsView");
// Room below the last card, so that the floating button never covers it.
constexpr int bottomSpace = 96;

// The extension carries its own dot, as in ".csv". A class name is free text, so it goes through
// safeFileName instead of straight into the name.
QString fileNameOf(const QString &className, const QString &extension)
{
    return reportFiles::safeFileName(QStringLiteral("payment_report_"), className, extension);
}

} // namespace

// build has to come before the callback is registered, because the callback reaches widget
// pointers that hold no value until build has run. Strings that drawRows and redraw put in place
// do not change by themselves, so a new language has to run both again.
PaymentReportsView::PaymentReportsView(PaymentContext &context, QWidget *parent)
    : QWidget(parent), m_context(context),
      m_texts(new ui::TextBinder(*context.scope.app.localeProvider, this))
{
    setObjectName(QStringLiteral("PaymentReportsView"));
    build();
    m_texts->onChange([this] {
        drawRows();
        redraw();
    });
}

PaymentReportsView::~PaymentReportsView() = default;

// Creates and connects the widgets once. What is visible or enabled is left to redraw, which first
// runs when the view is shown and loadClasses starts.
void PaymentReportsView::build()
{
    auto *filterCard = new ui::Card(this);
    auto *filterLabel = new QLabel(filterCard);
    m_texts->bind(filterLabel, texts::filterByClass);
    m_classPicker = new QComboBox(filterCard);
    m_classPicker->setObjectName(QStringLiteral("reportClassPicker"));
    m_generate = new QPushButton(filterCard);
    m_generate->setObjectName(QStringLiteral("generateReportButton"));
    m_generate->setIcon(ui::Icons::icon(ui::IconName::Search, ui::Theme::onPrimary));
    m_generate->setProperty("variant", QStringLiteral("primary"));
    m_generate->setMinimumHeight(40);
    m_texts->bind(m_generate, texts::generate);
    filterCard->body()->addWidget(filterLabel);
    filterCard->body()->addWidget(m_classPicker);
    filterCard->body()->addSpacing(4);
    filterCard->body()->addWidget(m_generate);

    m_exportBar = new QWidget(this);
    m_exportCsv = new QPushButton(m_exportBar);
    m_exportCsv->setObjectName(QStringLiteral("exportCsvButton"));
    m_exportCsv->setIcon(ui::Icons::icon(ui::IconName::Download));
    m_texts->bind(m_exportCsv, texts::exportCsv);
    m_exportPdf = new QPushButton(m_exportBar);
    m_exportPdf->setObjectName(QStringLiteral("exportPdfButton"));
    m_exportPdf->setIcon(ui::Icons::icon(ui::IconName::Print));
    m_texts->bind(m_exportPdf, texts::exportPdf);
    auto *exportLayout = new QHBoxLayout(m_exportBar);
    exportLayout->setContentsMargins(16, 0, 16, 0);
    // The stretch comes first, so the buttons sit at the trailing edge: on the right in a
    // left-to-right layout, on the left in a right-to-left one.
    exportLayout->addStretch();
    exportLayout->addWidget(m_exportCsv);
    exportLayout->addWidget(m_exportPdf);

    m_area = new ui::AsyncContent(this);
    m_area->setObjectName(QStringLiteral("reportArea"));
    m_column = new ui::CardColumn(bottomSpace);
    m_column->setObjectName(QStringLiteral("reportRows"));
    m_area->setContent(m_column);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("remindersNote"));
    m_note->setWordWrap(true);
    m_note->setContentsMargins(16, 4, 16, 8);
    ui::Theme::setTextRole(m_note, "muted");
    m_texts->bind(m_note, texts::remindersNote);

    auto *top = new QVBoxLayout;
    top->setContentsMargins(16, 16, 16, 0);
    top->addWidget(filterCard);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(m_exportBar);
    // The only item with a stretch factor: the area takes the spare height and the note stays at
    // the bottom.
    layout->addWidget(m_area, 1);
    layout->addWidget(m_note);

    // A child of m_area that is added to no layout here, so it lies over the cards and takes no
    // row of its own.
    m_send = new ui::FloatingActionButton(m_area);
    m_send->setObjectName(QStringLiteral("sendRemindersButton"));

    // activated fires for a choice by the user, not when redraw sets the index, so selectClass and
    // redraw cannot call each other in a loop. The id comes from the item data that redraw stored
    // with each name.
    connect(m_classPicker, &QComboBox::activated, this, [this](int index) {
        const QString id = m_classPicker->itemData(index).toString();
        if (!id.isEmpty())
            selectClass(id);
    });
    connect(m_generate, &QPushButton::clicked, this, &PaymentReportsView::generate);
    connect(m_send, &QPushButton::clicked, this, &PaymentReportsView::sendAllReminders);
    connect(m_exportCsv, &QPushButton::clicked, this, &PaymentReportsView::exportCsv);
    connect(m_exportPdf, &QPushButton::clicked, this, &PaymentReportsView::exportPdf);
}

// Qt sends a show event each time the view appears again; m_startPending lets only the first one
// load the classes.
void PaymentReportsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_startPending)
        return;
    m_startPending = false;
    core::async::startDetached(loadClasses(), context);
}

QCoro::Task<> PaymentReportsView::loadClasses()
{
    const core::async::Guard guard(this);
    // Loaded once, before the first wait. If it fails, m_fontFamily stays unset and exportPdf
    // passes an empty family, which stands for the writer's default fonts.
    const reportFiles::StudentListPdf::FontLoad font = reportFiles::StudentListPdf::loadFont();
    if (font.family)
        m_fontFamily = font.family;
    else
        core::log::line(QStringLiteral("Payment report PDF uses the default fonts: ") + font.error);
    m_loadingClasses = true;
    redraw();
    auto reading = m_context.service.fetchClasses();
    // The view may be destroyed during this wait, so the result stays in a local until the guard
    // has been checked; only then may members be written.
    QList<PaymentClass> classes = co_await std::move(reading);
    if (!guard)
        co_return;
    m_classes = std::move(classes);
    m_loadingClasses = false;
    redraw();
}

// Derives the state of the picker, the buttons and the area from the fields, and changes none of
// them, so it can be called at any time after build. It does not rebuild the cards; that is the
// work of drawRows.
void PaymentReportsView::redraw()
{
    const ui::TextBinder &t = *m_texts;
    {
        // The list is emptied and refilled on each call; the blocker keeps those passing index
        // changes from being signalled as choices.
        const QSignalBlocker blocker(m_classPicker);
        m_classPicker->clear();
        m_classPicker->setPlaceholderText(m_loadingClasses ? t(payments::texts::loading)
                                                           : t(texts::classHint));
        for (const PaymentClass &schoolClass : std::as_const(m_classes))
            m_classPicker->addItem(schoolClass.name, schoolClass.id);
        // Refilling loses the choice, so it is looked up again by id. With no choice, or an id
        // that is not in the list, the index is -1 and the placeholder shows.
        m_classPicker->setCurrentIndex(m_selectedClassId ? m_classPicker->findData(*m_selectedClassId) : -1);
        m_classPicker->setEnabled(!m_loadingClasses);
    }
    m_generate->setEnabled(m_selectedClassId.has_value() && !m_generating);

    // The order of the tests matters. After a failed report m_rows is empty too, so m_error has to
    // be tested before the rows, or the failure would read as a class without students. In the
    // same way an empty list before the first report must ask for a class, not say that none were
    // found.
    if (m_generating)
        m_area->showLoading(t(payments::texts::loading));
    else if (!m_generatedOnce)
        m_area->showEmpty(t(texts::beforeGenerate));
    else if (m_error)
        m_area->showError(t(texts::errorGenerating).arg(*m_error));
    else if (m_rows.isEmpty())
        m_area->showEmpty(t(texts::noStudents));
    else
        m_area->showContent();

    // The export bar needs rows; the reminder button and its note also need at least one overdue
    // row among them.
    const bool hasRows = !m_generating && !m_rows.isEmpty();
    m_exportBar->setVisible(hasRows);
    const bool remind = hasRows && hasOverdueRow();
    // Made anew on each redraw because the icon is given the layout direction, which can change
    // with the language.
    m_send->setIcon(ui::Icons::icon(ui::IconName::Send, QColor(Qt::white), layoutDirection()));
    m_send->setLabel(t(texts::sendAll));
    m_send->setEnabled(!m_sending);
    m_send->setVisible(remind);
    m_note->setVisible(remind);
}

// Builds one card per row, in the order of m_rows. The cards are made without a parent and handed
// to m_column together. Run it after m_rows or the language changes.
void PaymentReportsView::drawRows()
{
    const ui::TextBinder &t = *m_texts;
    QList<QWidget *> cards;
    cards.reserve(m_rows.size());
    for (const PaymentReportRow &row : std::as_const(m_rows)) {
        auto *card = new ui::Card;
        card->setObjectName(QStringLiteral("reportRow"));
        auto *line = new QWidget(card);
        auto *name = new QLabel(row.studentName, line);
        name->setObjectName(QStringLiteral("reportRowName"));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        ui::alignWithLayout(name);
        // All four values go into a single arg call, which fills the markers in one pass; with
        // chained calls a class name containing "%2" would itself be filled in. The currency
        // appears once, behind the balance, and holds for both amounts.
        auto *detail =
            new QLabel(t(texts::rowLine)
                           .arg(t.isolate(row.className), t.isolate(ui::amountFormat(row.totalPaid)),
                                t.isolate(ui::amountFormat(row.balance())), row.currency),
                       line);
        detail->setObjectName(QStringLiteral("reportRowDetail"));
        detail->setWordWrap(true);
        ui::alignWithLayout(detail);
        auto *chip = new ui::Chip(t(statusText(row.status)), line);
        chip->setObjectName(QStringLiteral("reportRowStatus"));
        // Qt style sheets write the "::" of a namespace as "--". Moving or renaming Chip means
        // changing this selector, which the compiler does not check.
        chip->setStyleSheet(QStringLiteral("orvella--ui--Chip { background: %1; border-color: %1; } "
                                           "QLabel { color: #FFFFFF; font-weight: bold; }")
                                .arg(statusColour(row.status).name()));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(name);
        texts->addWidget(detail);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addLayout(texts, 1);
        layout->addWidget(chip, 0, Qt::AlignVCenter);
        card->addContent(line);
        cards.append(card);
    }
    m_column->setCards(cards);
}

// The id is not checked against m_classes; generate copes with one that is missing there. The
// redraw is what enables the generate button.
void PaymentReportsView::selectClass(const QString &classId)
{
    m_selectedClassId = classId;
    redraw();
}

void PaymentReportsView::generate()
{
    if (m_generating)
        return;
    // The button is disabled without a class, so this answers direct calls of the public method.
    if (!m_selectedClassId) {
        message(m_texts->text(texts::selectClass), ui::MessageKind::Removal);
        return;
    }
    // The report needs the class name as well as its id. If the id is not in m_classes, the report
    // still runs with the id alone and the name left at its default.
    const auto chosen = std::find_if(m_classes.cbegin(), m_classes.cend(),
                                     [this](const PaymentClass &c) { return c.id == *m_selectedClassId; });
    PaymentClass schoolClass;
    schoolClass.id = *m_selectedClassId;
    if (chosen != m_classes.cend())
        schoolClass = *chosen;
    core::async::startDetached(generateReport(schoolClass), context);
}

// Takes the class by value because the coroutine outlives the call in generate, whose local is
// gone by the time the wait ends.
QCoro::Task<> PaymentReportsView::generateReport(PaymentClass chosen)
{
    const core::async::Guard guard(this);
    // Fetched before the wait so that the catch block can word the failure without going through
    // m_texts, a child of this view that may be gone by then.
    const core::LocaleProvider &locale = m_texts->locale();
    // Set before the first wait: a second click finds the report already under way.
    m_generating = true;
    m_generatedOnce = true;
    // The old rows and the old error go before the wait, so cards of the previous class do not
    // stand under a new report. m_rowsClassName keeps its old value until new rows arrive; the
    // exports refuse to run in between.
    m_rows.clear();
    m_error.reset();
    drawRows();
    redraw();
    try {
        auto running = m_context.service.generateClassReport(chosen.id, chosen.name);
        QList<PaymentReportRow> rows = co_await std::move(running);
        if (!guard)
            co_return;
        m_rows = std::move(rows);
        // Stored together with the rows, so that titles and file names match them even if another
        // class was chosen during the wait.
        m_rowsClassName = chosen.name;
    } catch (...) {
        const QString error = core::failureText(std::current_exception(), locale);
        if (!guard.ownerAlive())
            co_return;
        // No rows at all: statuses computed from missing reads would be wrong.
        m_error = error;
        message(m_texts->text(texts::errorGenerating).arg(error), ui::MessageKind::Failure);
    }
    // Reached after success and failure alike. The flag has to fall before redraw, which shows the
    // loading state for as long as it is set.
    m_generating = false;
    drawRows();
    redraw();
}

bool PaymentReportsView::hasOverdueRow() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(),
                       [](const PaymentReportRow &row) { return row.status == PaymentStatus::overdue; });
}

void PaymentReportsView::sendAllReminders()
{
    // While a report is being generated m_rows is empty, so going on would wrongly tell the user
    // that no student is overdue.
    if (m_sending || m_generating)
        return;
    // The overdue rows are copied out, so a new report that clears m_rows while the reminders are
    // being sent does not change who gets one.
    QList<PaymentReportRow> overdue;
    std::copy_if(m_rows.cbegin(), m_rows.cend(), std::back_inserter(overdue),
                 [](const PaymentReportRow &row) { return row.status == PaymentStatus::overdue; });
    if (overdue.isEmpty()) {
        message(m_texts->text(texts::noOverdue), ui::MessageKind::Information);
        return;
    }
    core::async::startDetached(sendReminders(std::move(overdue)), context);
}

QCoro::Task<> PaymentReportsView::sendReminders(QList<PaymentReportRow> overdue)
{
    const core::async::Guard guard(this);
    const core::LocaleProvider &locale = m_texts->locale();
    // Set before the first wait: a second click finds the reminders already on their way.
    m_sending = true;
    redraw();
    try {
        auto sending = m_context.service.sendOverdueReminders(std::move(overdue));
        const int sent = co_await std::move(sending);
        if (!guard)
            co_return;
        // The count is written with the digits and grouping of the current language, not those of
        // a plain number conversion.
        const QString count = m_texts->locale().localizations().formattingLocale().toString(sent);
        message(m_texts->text(texts::remindersSent).arg(count), ui::MessageKind::Success);
    } catch (...) {
        const QString error = core::failureText(std::current_exception(), locale);
        core::log::line(QStringLiteral("Error sending reminders: ") + error);
        if (!guard.ownerAlive())
            co_return;
        message(m_texts->text(texts::errorSending).arg(error), ui::MessageKind::Failure);
    }
    m_sending = false;
    redraw();
}

// Built afresh for each export, so the words follow the current language and the time is that of
// the export, not of the report.
ReportLabels PaymentReportsView::labels() const
{
    const ui::TextBinder &t = *m_texts;
    ReportLabels labels;
    labels.title = t(texts::pdfTitle).arg(t.isolate(m_rowsClassName));
    // The clock's time is turned into local time first: 21:30 UTC is printed as 00:30 of the next
    // day at UTC+3.
    labels.generated = t(texts::pdfGenerated)
                           .arg(t.isolate(m_context.scope.app.clock->nowDateTime().toLocalTime().toString(
                               QStringLiteral("yyyy-MM-dd HH:mm"))));
    // The order is the column order that ReportLabels lays down. Swapping two entries still
    // compiles but puts a heading over the wrong figures.
    labels.headings = {t(texts::columnStudent), t(texts::columnClass), t(texts::columnCurrency),
                       t(texts::columnTotal),   t(texts::columnPaid),  t(texts::columnBalance),
                       t(texts::columnStatus)};
    // The names are looked up by status, so this order has to stay on track, overdue, paid in
    // full.
    for (const PaymentStatus status :
         {PaymentStatus::onTrack, PaymentStatus::overdue, PaymentStatus::paidInFull})
        labels.statusNames.append(t(statusText(status)));
    labels.direction = t.locale().localizations().layoutDirection();
    return labels;
}

void PaymentReportsView::exportCsv()
{
    if (m_generating || m_rows.isEmpty())
        return;
    saveAndOpen(reportCsv(m_rows, labels()), fileNameOf(m_rowsClassName, QStringLiteral(".csv")));
}

void PaymentReportsView::exportPdf()
{
    if (m_generating || m_rows.isEmpty())
        return;
    // Copies, because the print callback holds them by value: it can still paint this report after
    // m_rows has been replaced. The file and the print are made from the same rows, words and
    // font.
    const QList<PaymentReportRow> rows = m_rows;
    const ReportLabels words = labels();
    const QString fontFamily = m_fontFamily.value_or(QString());
    const QString fileName = fileNameOf(m_rowsClassName, QStringLiteral(".pdf"));
    reportFiles::deliverPdf(
        this, *m_texts, m_context.scope.app.openUrl, fileName, fileName,
        PaymentReportPdf::build(rows, words, fontFamily),
        [rows, words, fontFamily](QPagedPaintDevice &printer) {
            PaymentReportPdf::paint(printer, rows, words, fontFamily);
        },
        deliveryTexts());
}

void PaymentReportsView::saveAndOpen(const QByteArray &bytes, const QString &fileName)
{
    // The qualified name is needed; a bare saveAndOpen would find this method itself.
    reportFiles::saveAndOpen(this, *m_texts, deliveryTexts(), m_context.scope.app.openUrl, bytes, fileName);
}

// Filled by position with four pointers of one type, so a swapped pair would compile and show the
// wrong message. The texts are constants of the program, so the pointers stay valid.
reportFiles::DeliveryTexts PaymentReportsView::deliveryTexts()
{
    return {&texts::saved, &texts::couldNotOpen, &texts::errorSaving, &texts::noOutputFolder};
}

void PaymentReportsView::message(const QString &text, ui::MessageKind kind)
{
    ui::showMessage(this, text, kind, std::chrono::seconds(4));
}

} // namespace orvella::features::payments::reports
