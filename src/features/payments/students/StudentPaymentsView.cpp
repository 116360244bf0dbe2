/*
 * Shows one student's payments, reached either through the class and student pickers or through a
 * paged name search. Handlers change the member state and call redraw, which derives what is
 * visible from that state; coroutines do the reading, store their answer and call redraw again.
 * Each kind of reading that can be overtaken has a generation, advanced before a new one starts,
 * so that a late answer to an earlier choice is dropped. A recorded payment leads back to
 * chooseStudent, which reads the figures afresh, while the payment itself is kept so its receipt
 * can still be printed.
 */
#include "StudentPaymentsView.h"

#include "PaymentBreakdown.h"
#include "PaymentReceipt.h"
#include "RecordPaymentDialog.h"
#include "StudentPaymentTexts.h"
#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolContext.h"
#include "core/state/UserProvider.h"
#include "features/AppContext.h"
#include "features/admin/reports/ReportDelivery.h"
#include "features/admin/reports/ReportFileName.h"
#include "features/admin/reports/StudentListPdf.h"
#include "features/payments/PaymentRules.h"
#include "features/payments/PaymentsTexts.h"
#include "features/payments/plans/PrivatePlanEditor.h"
#include "ui/AsyncContent.h"
#include "ui/Card.h"
#include "ui/CardColumn.h"
#include "ui/FloatingActionButton.h"
#include "ui/Icons.h"
#include "ui/LayoutAlignment.h"
#include "ui/MessageBar.h"
#include "ui/ProgressRing.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvella::features::payments::students {

namespace {

// Distance from the bottom of the results at which the next page is requested.
constexpr int loadAheadPixels = 200;
// These follow the order in which build adds the two pages to the stack.
constexpr int selectorsPage = 0;
constexpr int resultsPage = 1;
// Marks a result card with its position in m_results; eventFilter recognises a card by it.
const char *const resultIndexProperty = "searchResultIndex";

// The bundled Arabic-script face for receipts, registered once.
const QString &receiptFontFamily()
{
    // The lambda runs on the first call and its result is kept, a failure included, so a missing
    // font is logged once and not for each receipt.
    static const QString family = [] {
        const admin::reports::StudentListPdf::FontLoad font = admin::reports::StudentListPdf::loadFont();
        if (!font.family)
            core::log::line(QStringLiteral("Error loading custom PDF font: %1. PDF will use default fonts.")
                                .arg(font.error));
        // An empty family makes the writer use its default fonts.
        return font.family.value_or(QString());
    }();
    return family;
}

// A grey icon and what to do about a student without any plan, centred.
QWidget *noPlanNotice(const ui::TextBinder &t)
{
    auto *notice = new QWidget;
    notice->setObjectName(QStringLiteral("noPlanNotice"));
    auto *layout = new QVBoxLayout(notice);
    layout->setContentsMargins(16, 48, 16, 16);
    layout->setSpacing(8);
    auto *icon = new QLabel(notice);
    icon->setPixmap(ui::Icons::icon(ui::IconName::Payment, ui::Theme::disabled).pixmap(56, 56));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    // Both texts look alike; comparing addresses tells them apart for the object name.
    for (const core::LocalizedText *text : {&texts::noPlan, &texts::noPlanHint}) {
        auto *label = new QLabel(t(*text), notice);
        label->setObjectName(text == &texts::noPlan ? QStringLiteral("noPlanText")
                                                    : QStringLiteral("noPlanHint"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        ui::Theme::setTextRole(label, "muted");
        layout->addWidget(label);
    }
    return notice;
}

// Cuts a name to 320 pixels in the box's own font, so that a long one does not widen the picker.
// The picker's items carry the id as data, so the shortened text is never used to find anything.
QString elided(const QString &text, const QComboBox *box)
{
    return box->fontMetrics().elidedText(text, Qt::ElideRight, 320);
}

} // namespace

StudentPaymentsView::StudentPaymentsView(PaymentContext &context, QWidget *parent)
    : QWidget(parent), m_context(context),
      m_texts(new ui::TextBinder(*context.scope.app.localeProvider, this))
{
    setObjectName(QStringLiteral("StudentPaymentsView"));
    // Each keystroke restarts the timer, so a search runs after a pause in typing and not for
    // every letter.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(searchDelay);
    connect(&m_debounce, &QTimer::timeout, this, &StudentPaymentsView::runSearchIfChanged);
    build();
    m_texts->onChange([this] {
        clearResultRows(); // their class names follow the language
        redraw();
    });
    // Comes after build because loadClasses redraws before it waits for its first answer, and
    // redraw needs the widgets to exist.
    core::async::startDetached(loadClasses(), QStringLiteral("StudentPaymentsView"));
}

StudentPaymentsView::~StudentPaymentsView() = default;

void StudentPaymentsView::build()
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("studentSearchField"));
    m_search->addAction(ui::Icons::icon(ui::IconName::Search, ui::Theme::onSurfaceVariant),
                        QLineEdit::LeadingPosition);
    m_texts->bindPlaceholder(m_search, texts::searchHint);
    m_texts->bindToolTip(m_search, texts::searchHint);
    // The ring and the clear button are children of the field and belong to no layout;
    // placeSearchRing positions them.
    m_searchRing = new ui::ProgressRing(m_search);
    m_searchRing->setObjectName(QStringLiteral("searchProgress"));
    m_searchRing->setFixedSize(20, 20);
    m_searchRing->hide();
    // Tells the view when the field is resized or mirrored, which is when the ring and the button
    // have to move.
    m_search->installEventFilter(this);
    m_clear = new QToolButton(m_search);
    m_clear->setObjectName(QStringLiteral("clearSearchButton"));
    m_clear->setIcon(ui::Icons::icon(ui::IconName::Close, ui::Theme::onSurfaceVariant));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->hide();
    m_texts->bindToolTip(m_clear, texts::clearSearch);
    connect(m_clear, &QToolButton::clicked, this, &StudentPaymentsView::clearSearch);
    // textEdited reports typing but not changes made by code, so the clearing in clearSearch does
    // not start the timer again.
    connect(m_search, &QLineEdit::textEdited, this, &StudentPaymentsView::searchTextChanged);

    // Selectors and details.
    auto *selectorsPane = new QWidget;
    m_classLabel = new QLabel(selectorsPane);
    m_texts->bind(m_classLabel, texts::classLabel);
    m_classPicker = new QComboBox(selectorsPane);
    m_classPicker->setObjectName(QStringLiteral("classPicker"));
    m_studentLabel = new QLabel(selectorsPane);
    m_texts->bind(m_studentLabel, texts::studentLabel);
    m_studentPicker = new QComboBox(selectorsPane);
    m_studentPicker->setObjectName(QStringLiteral("studentPicker"));
    // activated reports a choice made by the user, so the index that drawSelectors sets cannot
    // start another load.
    connect(m_classPicker, &QComboBox::activated, this, [this](int index) {
        const QString id = m_classPicker->itemData(index).toString();
        if (!id.isEmpty())
            chooseClass(id);
    });
    // The items are added in the order of m_classStudents, so the row is also the index in that
    // list.
    connect(m_studentPicker, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_classStudents.size())
            chooseStudent(m_classStudents.at(index));
    });
    auto *pickers = new QGridLayout;
    pickers->setHorizontalSpacing(16);
    pickers->addWidget(m_classLabel, 0, 0);
    pickers->addWidget(m_studentLabel, 0, 1);
    pickers->addWidget(m_classPicker, 1, 0);
    pickers->addWidget(m_studentPicker, 1, 1);
    pickers->setColumnStretch(0, 1);
    pickers->setColumnStretch(1, 1);

    m_detailsArea = new ui::AsyncContent(selectorsPane);
    m_detailsArea->setObjectName(QStringLiteral("paymentDetails"));
    m_breakdown = new ui::CardColumn(96);
    m_breakdown->setObjectName(QStringLiteral("paymentBreakdown"));
    m_detailsArea->setContent(m_breakdown);
    auto *selectorsLayout = new QVBoxLayout(selectorsPane);
    selectorsLayout->setContentsMargins(0, 0, 0, 0);
    selectorsLayout->addLayout(pickers);
    selectorsLayout->addWidget(m_detailsArea, 1);
    pickers->setContentsMargins(16, 0, 16, 0);

    // Search results.
    m_resultsArea = new ui::AsyncContent;
    m_resultsArea->setObjectName(QStringLiteral("searchResults"));
    m_resultsScroll = new QScrollArea;
    m_resultsScroll->setObjectName(QStringLiteral("searchResultsScroll"));
    m_resultsScroll->setWidgetResizable(true);
    m_resultsScroll->setFrameShape(QFrame::NoFrame);
    auto *rows = new QWidget;
    m_resultsLayout = new QVBoxLayout(rows);
    m_resultsLayout->setContentsMargins(16, 8, 16, 16);
    m_resultsLayout->setSpacing(8);
    // Stays behind the result cards in the layout: drawResults inserts the cards by index, in
    // front of this row and the stretch.
    m_moreRow = new QWidget(rows);
    m_moreRow->setObjectName(QStringLiteral("moreResultsRow"));
    m_moreRow->setFixedHeight(44);
    auto *moreLayout = new QHBoxLayout(m_moreRow);
    moreLayout->addWidget(new ui::ProgressRing(m_moreRow), 0, Qt::AlignCenter);
    m_resultsLayout->addWidget(m_moreRow);
    m_resultsLayout->addStretch(1);
    m_resultsScroll->setWidget(rows);
    m_resultsArea->setContent(m_resultsScroll);
    QScrollBar *bar = m_resultsScroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &StudentPaymentsView::maybeLoadMore);
    // A first page too short to scroll never changes the bar's value. The change of range gives
    // maybeLoadMore its chance to run in that case.
    connect(bar, &QScrollBar::rangeChanged, this, &StudentPaymentsView::maybeLoadMore);

    m_modes = new QStackedWidget(this);
    m_modes->addWidget(selectorsPane);
    m_modes->addWidget(m_resultsArea);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(12);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    layout->addWidget(m_modes, 1);

    m_privatePlan = new ui::FloatingActionButton(this);
    m_privatePlan->setObjectName(QStringLiteral("privatePlanButton"));
    m_privatePlan->setProperty("variant", QStringLiteral("amber"));
    // The style has already been applied, so it is taken off and put on again to pick up the new
    // property.
    m_privatePlan->style()->unpolish(m_privatePlan);
    m_privatePlan->style()->polish(m_privatePlan);
    m_privatePlan->setIcon(ui::Icons::icon(ui::IconName::Add, ui::Theme::onSurface));
    connect(m_privatePlan, &QPushButton::clicked, this, &StudentPaymentsView::openPrivatePlan);
}

bool StudentPaymentsView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed here and still goes on to the field.
    if (watched == m_search &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        placeSearchRing();
    if (event->type() == QEvent::MouseButtonRelease) {
        // An object without the property gives an invalid value, and its event passes on
        // untouched. For a result card the release counts as the click and ends here.
        const QVariant index = watched->property(resultIndexProperty);
        if (index.isValid()) {
            chooseSearchResult(index.toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Works out the positions by hand for both reading directions. In a field 300 wide, a button 24
// wide sits at 268 when reading left to right and at 8 when mirrored.
void StudentPaymentsView::placeSearchRing()
{
    // The ring and the clear button share the field's trailing end.
    const int edge = 8;
    const bool rightToLeft = m_search->layoutDirection() == Qt::RightToLeft;
    for (QWidget *widget : {static_cast<QWidget *>(m_searchRing), static_cast<QWidget *>(m_clear)}) {
        // The button is measured by its size hint because it has no layout to size it; the ring
        // has a fixed size.
        const QSize size = widget == m_clear ? m_clear->sizeHint() : m_searchRing->size();
        const int x = rightToLeft ? edge : m_search->width() - size.width() - edge;
        widget->setGeometry(x, (m_search->height() - size.height()) / 2, size.width(), size.height());
    }
    // Reserves the button's width plus the gap, so typed text does not run underneath. The room is
    // kept even while both are hidden, which saves the text from shifting.
    const int room = m_clear->sizeHint().width() + edge;
    m_search->setTextMargins(rightToLeft ? room : 0, 0, rightToLeft ? 0 : room, 0);
}

// Drawing ------------------------------------------------------------------------------------------

void StudentPaymentsView::redraw()
{
    // Goes by the query that was last run, not by the text in the field, so the page does not
    // switch until the typing pause is over.
    const bool searching = !m_query.isEmpty();
    m_modes->setCurrentIndex(searching ? resultsPage : selectorsPage);
    const bool spinning = m_searching || m_loadingMore;
    m_searchRing->setVisible(spinning);
    // This one follows the typed text, so the button appears with the first letter. It gives way
    // to the ring because both occupy the same spot.
    m_clear->setVisible(!spinning && !m_search->text().isEmpty());
    if (searching)
        drawResults();
    else {
        drawSelectors();
        drawDetails();
    }
    m_privatePlan->setLabel(m_texts->text(texts::privatePlanButton));
    // A private plan belongs to a student, so without one there is nothing for the button to open.
    m_privatePlan->setVisible(!searching && m_student.has_value());
}

// Fills both pickers anew from the state. Signals are blocked meanwhile, as clearing and refilling
// a box changes its current index.
void StudentPaymentsView::drawSelectors()
{
    const ui::TextBinder &t = *m_texts;
    const QSignalBlocker classBlocker(m_classPicker);
    m_classPicker->clear();
    m_classPicker->setPlaceholderText(t(m_loadingClasses ? texts::loadingClasses : texts::classHint));
    for (const PaymentClass &schoolClass : std::as_const(m_classes))
        m_classPicker->addItem(elided(schoolClass.name, m_classPicker), schoolClass.id);
    // With no class selected, or one that is not in the list, the index is -1 and the placeholder
    // shows.
    m_classPicker->setCurrentIndex(m_selectedClassId ? m_classPicker->findData(*m_selectedClassId) : -1);
    m_classPicker->setEnabled(!m_loadingClasses);

    const QSignalBlocker studentBlocker(m_studentPicker);
    m_studentPicker->clear();
    m_studentPicker->setPlaceholderText(t(m_loadingStudents    ? payments::texts::loading
                                          : !m_selectedClassId ? texts::selectClassFirst
                                                               : texts::studentHint));
    for (const PaymentStudent &student : std::as_const(m_classStudents)) {
        m_studentPicker->addItem(elided(student.studentName, m_studentPicker), student.id);
        // The full name stays readable here when the item's text has been cut.
        m_studentPicker->setItemData(m_studentPicker->count() - 1, student.studentName, Qt::ToolTipRole);
    }
    // Choosing a student empties this list, so there is never a chosen row to restore.
    m_studentPicker->setCurrentIndex(-1);
    m_studentPicker->setEnabled(m_selectedClassId.has_value() && !m_loadingStudents);
}

// The order of the checks matters: after a failed read the details are missing as well, so the
// error has to be tested before the loading state, or a failure would look like endless loading.
void StudentPaymentsView::drawDetails()
{
    const ui::TextBinder &t = *m_texts;
    if (!m_student) {
        m_detailsArea->showEmpty(t(texts::selectPrompt));
        return;
    }
    if (!m_detailsError.isEmpty()) {
        m_detailsArea->showError(t(payments::texts::error).arg(m_detailsError));
        return;
    }
    if (!m_details) {
        m_detailsArea->showLoading(t(payments::texts::loading));
        return;
    }
    if (!m_details->plan) {
        m_breakdown->setCards({noPlanNotice(t)});
        m_detailsArea->showContent();
        return;
    }
    // Taken once, so that all cards are judged against the same moment.
    const QDateTime now = m_context.scope.app.clock->nowDateTime().toLocalTime();
    const QLocale dates = t.locale().localizations().formattingLocale();
    QList<QWidget *> cards =
        breakdownCards(*m_student, *m_details, now, t, dates, [this](int index) { openRecordDialog(index); });
    // Compared by id, so the card disappears while another student is shown and returns with the
    // one who paid.
    if (m_lastPayment && m_lastPayment->second.id == m_student->id)
        cards.prepend(lastPaymentCard());
    m_breakdown->setCards(cards);
    m_detailsArea->showContent();
}

void StudentPaymentsView::drawResults()
{
    const ui::TextBinder &t = *m_texts;
    // More rows than results means that the rows belong to an earlier list, so they are all drawn
    // again.
    if (m_resultRows.size() > m_results.size())
        clearResultRows();
    // The loading state is for a search that has nothing to show yet; a further page keeps the
    // rows and uses the row at the bottom.
    if (m_searching && m_results.isEmpty()) {
        m_resultsArea->showLoading();
        return;
    }
    if (m_results.isEmpty()) {
        m_resultsArea->showEmpty(t(texts::noStudentsFound));
        return;
    }
    // Rows already drawn stay, so that a further page keeps the scroll position.
    for (int i = int(m_resultRows.size()); i < m_results.size(); ++i) {
        const PaymentStudent &student = m_results.at(i);
        auto *card = new ui::Card;
        card->setObjectName(QStringLiteral("searchResult"));
        card->setCursor(Qt::PointingHandCursor);
        // Stays correct because results are appended at the end, and the rows are cleared whenever
        // the list is emptied.
        card->setProperty(resultIndexProperty, i);
        card->installEventFilter(this);
        auto *name = new QLabel(student.studentName, card);
        name->setTextFormat(Qt::PlainText);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        auto *className = new QLabel(classNameOf(student.classId), card);
        className->setTextFormat(Qt::PlainText);
        ui::Theme::setTextRole(className, "muted");
        for (QLabel *label : {name, className}) {
            // Lets the mouse through to the card, which is the widget that carries the index and
            // the event filter.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            ui::alignWithLayout(label);
        }
        card->addContent(name);
        card->addContent(className);
        // Rows cleared a moment ago can still be in the layout until they are deleted; inserting
        // at the index puts the new ones ahead of them.
        m_resultsLayout->insertWidget(i, card);
        m_resultRows.append(card);
    }
    // The row keeps its place as long as more pages exist, and the ring inside it turns only
    // during a load, so the list does not jump when one starts.
    m_moreRow->setVisible(m_hasMore);
    m_moreRow->findChild<ui::ProgressRing *>()->setVisible(m_loadingMore);
    m_resultsArea->showContent();
}

// Forgets the rows at once although the widgets live a little longer, so the next drawResults
// builds the list from index 0.
void StudentPaymentsView::clearResultRows()
{
    for (QWidget *row : std::as_const(m_resultRows))
        row->deleteLater(); // a row may be handling the click that cleared it
    m_resultRows.clear();
}

// Null for an index without a drawn row.
QWidget *StudentPaymentsView::resultRow(int index) const
{
    return index >= 0 && index < m_resultRows.size() ? m_resultRows.at(index) : nullptr;
}

// The unknown-class text is the answer for an id that is not found, so callers always have
// something to show.
QString StudentPaymentsView::classNameOf(const QString &classId) const
{
    for (const PaymentClass &schoolClass : m_classes) {
        if (schoolClass.id == classId)
            return schoolClass.name;
    }
    return m_texts->text(texts::unknownClass);
}

// Classes and students -----------------------------------------------------------------------------

QCoro::Task<> StudentPaymentsView::loadClasses()
{
    // Needs no generation, since the classes are read once, from the constructor; the guard covers
    // the view being destroyed meanwhile.
    const core::async::Guard guard(this);
    m_loadingClasses = true;
    redraw();
    auto reading = m_context.service.fetchClasses();
    QList<PaymentClass> classes = co_await std::move(reading);
    if (!guard)
        co_return;
    m_classes = std::move(classes);
    m_loadingClasses = false;
    redraw();
}

// Changing the class also drops the student shown before, so that the details never belong to
// someone outside the picker's new list.
void StudentPaymentsView::chooseClass(const QString &classId)
{
    m_selectedClassId = classId;
    m_classStudents.clear();
    m_loadingStudents = true;
    m_student.reset();
    m_details.reset();
    m_detailsError.clear();
    // Both generations advance before the new load starts, because a guard holds for the
    // generation it was created in. This drops answers still due for the earlier class and for the
    // earlier student.
    m_detailsGeneration.advance();
    m_classGeneration.advance();
    redraw();
    core::async::startDetached(loadStudentsOfClass(classId), QStringLiteral("StudentPaymentsView"));
}

QCoro::Task<> StudentPaymentsView::loadStudentsOfClass(QString classId)
{
    // When class A is chosen and then B before A has answered, A's list arrives under an old
    // generation and is thrown away, whichever answer comes first.
    const core::async::Guard guard(this, m_classGeneration);
    auto reading = m_context.service.fetchStudentsOfClass(classId);
    QList<PaymentStudent> students = co_await std::move(reading);
    if (!guard)
        co_return;
    m_classStudents = std::move(students);
    m_loadingStudents = false;
    redraw();
}

// The selected student -----------------------------------------------------------------------------

void StudentPaymentsView::chooseStudent(const PaymentStudent &student)
{
    m_student = student;
    // The pickers go back to their placeholders: the student may have come from the search, where
    // no class was picked.
    m_selectedClassId.reset();
    m_classStudents.clear();
    // Reset by hand, because advancing the class generation discards the pending answer that would
    // otherwise have done it.
    m_loadingStudents = false;
    m_classGeneration.advance();
    m_details.reset();
    m_detailsError.clear();
    // A request to open the editor was meant for the student shown before and must not carry over
    // to this one.
    m_openEditorWhenLoaded = false;
    m_detailsGeneration.advance();
    redraw();
    core::async::startDetached(loadDetails(student), QStringLiteral("StudentPaymentsView"));
}

QCoro::Task<> StudentPaymentsView::loadDetails(PaymentStudent student)
{
    const core::async::Guard guard(this, m_detailsGeneration);
    const core::LocaleProvider &locale = m_texts->locale();
    std::optional<StudentPaymentDetails> details;
    QString error;
    // A failure is kept as text and handled after the guard like a success, so both outcomes touch
    // the view only when it still shows this student.
    try {
        auto reading = m_context.service.getStudentPaymentDetails(student);
        details = co_await std::move(reading);
    } catch (...) {
        error = core::failureText(std::current_exception(), locale);
        core::log::line(QStringLiteral("StudentPaymentsView: Error loading payment details: ") + error);
    }
    if (!guard)
        co_return;
    m_details = std::move(details);
    // An error without a text still shows as an error.
    m_detailsError = m_details ? QString() : (error.isEmpty() ? QStringLiteral("?") : error);
    redraw();
    // Serves a press of the button made during loading. The flag is lowered first, so it cannot
    // open a second editor after a later load.
    if (m_openEditorWhenLoaded) {
        m_openEditorWhenLoaded = false;
        openPrivatePlan();
    }
}

// Opens the editor for the selected student, or notes the wish while the details are still being
// read. When that read has failed there are no details to edit, and nothing opens.
void StudentPaymentsView::openPrivatePlan()
{
    if (!m_student)
        return;
    if (isLoadingDetails()) {
        m_openEditorWhenLoaded = true;
        return;
    }
    if (!m_details)
        return;
    // The copy keeps the saved handler tied to the student being edited, whatever is selected by
    // then; the handler selects that student again, which reads the new plan.
    const PaymentStudent student = *m_student;
    auto *editor = new plans::PrivatePlanEditor(m_context, student, *m_details);
    connect(editor, &plans::PrivatePlanEditor::saved, this, [this, student] { chooseStudent(student); });
    m_context.openFullPage(editor);
}

// Recording a payment ------------------------------------------------------------------------------

void StudentPaymentsView::openRecordDialog(int installment)
{
    // The index was fixed when the cards were drawn, so it is checked against the plan held now.
    if (!m_student || !m_details || !m_details->plan || installment >= m_details->plan->installments.size())
        return;
    const PaymentPlan &plan = *m_details->plan;
    const Installment &chosen = plan.installments.at(installment);
    // The target takes its own values, with the remainder worked out from the sums paid per due
    // date, so reloading the details does not alter an open dialog.
    RecordPaymentDialog::Target target{*m_student, chosen, plan.currency,
                                       remainingOn(m_details->paidByDueDate, chosen)};
    auto *dialog =
        new RecordPaymentDialog(m_context.service, *m_context.scope.app.localeProvider, std::move(target),
                                m_context.scope.app.clock->nowDateTime().toLocalTime(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Kept for the recorded signal, so the payment is credited to the student it was made for even
    // if the selection has changed.
    const PaymentStudent student = *m_student;
    connect(
        dialog, &RecordPaymentDialog::recorded, this,
        [this, student](const PaymentTransaction &transaction) { paymentRecorded(transaction, student); });
    // Returns at once; the result arrives through the signal, and the dialog deletes itself when
    // closed.
    dialog->open();
}

void StudentPaymentsView::paymentRecorded(const PaymentTransaction &transaction,
                                          const PaymentStudent &student)
{
    // Remembered apart from the details, so it survives the reload below and lets the receipt be
    // printed after the message has gone.
    m_lastPayment = std::pair{transaction, student};
    const QString className = classNameOf(student.classId);
    // The message's action may be pressed after this view has been destroyed; the pointer is then
    // null and nothing is printed.
    QPointer<StudentPaymentsView> self(this);
    ui::showMessage(
        this, m_texts->text(texts::recorded), ui::MessageKind::Success, std::chrono::seconds(4),
        ui::MessageAction{m_texts->text(texts::printReceipt), [self, transaction, student, className] {
                              if (self)
                                  core::async::startDetached(
                                      self->printReceipt(transaction, student, className),
                                      QStringLiteral("StudentPaymentsView"));
                          }});
    // Reloaded whatever is shown now: the payment belongs to this student.
    chooseStudent(student);
}

QWidget *StudentPaymentsView::lastPaymentCard()
{
    const ui::TextBinder &t = *m_texts;
    const PaymentTransaction &transaction = m_lastPayment->first;
    const QLocale dates = t.locale().localizations().formattingLocale();
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("lastPaymentCard"));
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both values go in with a single arg call, so a percent sign in the first is not mistaken for
    // a placeholder of the second.
    auto *line = new QLabel(t(texts::lastPayment)
                                .arg(t.isolate(moneyText(transaction.amountPaid, transaction.currency)),
                                     t.isolate(dates.toString(transaction.paymentDate.toLocalTime().date(),
                                                              QLocale::ShortFormat))),
                            card);
    line->setObjectName(QStringLiteral("lastPaymentLine"));
    line->setWordWrap(true);
    ui::Theme::setTextRole(line, "muted");
    auto *print = new QPushButton(ui::Icons::icon(ui::IconName::Print), t(texts::printReceipt), card);
    print->setObjectName(QStringLiteral("lastPaymentReceipt"));
    const PaymentStudent student = m_lastPayment->second;
    // Captures copies, as m_lastPayment can be replaced before the button is pressed. The class
    // name is looked up at that time and so follows the current language and list.
    connect(print, &QPushButton::clicked, this, [this, transaction, student] {
        core::async::startDetached(printReceipt(transaction, student, classNameOf(student.classId)),
                                   QStringLiteral("StudentPaymentsView"));
    });
    layout->addWidget(line, 1);
    layout->addWidget(print);
    return card;
}

QCoro::Task<> StudentPaymentsView::printReceipt(PaymentTransaction transaction, PaymentStudent student,
                                                QString className)
{
    const core::async::Guard guard(this);
    // The school currently open comes first, and the one stored with the payment is used when none
    // is.
    const QString schoolId = m_context.scope.schoolContext.schoolId().value_or(transaction.schoolId);
    // The id is the starting value and is replaced only by a name that really is text, so a
    // document without one still gives a printable receipt.
    QString schoolName = schoolId;
    try {
        auto reading = m_context.scope.app.store->getDocument(
            cloud::DocumentPath::fromSegments({model::collection::schools, schoolId}));
        const cloud::DocumentSnapshot school = co_await std::move(reading);
        if (school.value(model::field::name).isString())
            schoolName = school.value(model::field::name).toString();
    } catch (...) {
        // The receipt still names the school by its id.
        core::log::line(QStringLiteral("StudentPaymentsView: Could not read the school's name: ") +
                        core::async::describe(std::current_exception()));
    }
    // Everything after this uses the view's texts and context, so a closed view ends the printing
    // here.
    if (!guard)
        co_return;

    const ui::TextBinder &t = *m_texts;
    const core::AppLocalizations language = t.locale().localizations();
    const QLocale dates = language.formattingLocale();
    const core::UserProvider *user = m_context.scope.app.userProvider;
    // Takes the full name if it is not empty, then the email, and last the value stored with the
    // payment, which also covers a missing user provider.
    QString recordedBy = user && user->fullName() && !user->fullName()->isEmpty() ? *user->fullName()
                         : user && user->email()                                  ? *user->email()
                                                                                  : transaction.recordedBy;
    const QString day = QStringLiteral("d MMMM yyyy");
    PaymentReceipt receipt;
    receipt.title = t(texts::receiptTitle);
    receipt.direction = language.layoutDirection();
    // The order here is the order on paper. Times are converted to local time before the day is
    // taken, since near midnight the day may differ between time zones.
    receipt.lines = {
        {t(texts::receiptNumber), transaction.id},
        {t(texts::receiptSchool), schoolName},
        {t(texts::receiptStudent), student.studentName},
        {t(texts::receiptClass), className},
        {t(texts::receiptAmount), moneyText(transaction.amountPaid, transaction.currency)},
        {t(texts::receiptInstallment),
         dates.toString(transaction.installmentDueDate.toLocalTime().date(), day)},
        {t(texts::receiptPaymentDate), dates.toString(transaction.paymentDate.toLocalTime().date(), day)},
        {t(texts::receiptNotes), transaction.notes},
        {t(texts::receiptRecordedBy), recordedBy},
    };
    const QString fontFamily = receiptFontFamily();
    const QByteArray pdf = receipt.build(fontFamily);
    // A student "A B" gives a job name that starts with "receipt_A_B_" and ends in the day of
    // payment and ".pdf": spaces become underscores there, while the file name is passed through
    // safeFileName instead.
    const QString name = student.studentName + QLatin1Char('_') +
                         transaction.paymentDate.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    QString jobName = QStringLiteral("receipt_") + name + QStringLiteral(".pdf");
    jobName.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Hands over the finished bytes together with a function that paints the same receipt on a
    // printer. That function owns copies of the receipt and the font family, so it can run after
    // this coroutine has ended.
    admin::reports::deliverPdf(
        this, *m_texts, m_context.scope.app.openUrl, jobName,
        admin::reports::safeFileName(QStringLiteral("receipt_"), name, QStringLiteral(".pdf"),
                                     QStringLiteral("payment")),
        pdf, [receipt, fontFamily](QPagedPaintDevice &printer) { receipt.paint(printer, fontFamily); });
}

// Search -------------------------------------------------------------------------------------------

void StudentPaymentsView::searchTextChanged()
{
    // The redraw shows or hides the clear button at once; the search itself waits for the timer.
    m_debounce.start();
    redraw();
}

// Starts over for a query that differs from the last one once trimmed, so adding a space at the
// end does nothing. An emptied field also counts as a change: it drops the results and returns to
// the pickers without a request.
void StudentPaymentsView::runSearchIfChanged()
{
    const QString query = m_search->text().trimmed();
    if (query == m_query)
        return;
    m_query = query;
    // Advanced before the new search creates its guard, so pages still on their way for the old
    // query are not mixed into the new list.
    m_searchGeneration.advance();
    m_results.clear();
    clearResultRows();
    m_cursor.reset();
    // Assumed until the first page says otherwise; maybeLoadMore still holds back while a search
    // runs or the list is empty.
    m_hasMore = true;
    m_loadingMore = false;
    m_searching = !query.isEmpty();
    redraw();
    if (m_searching)
        core::async::startDetached(search(query, true), QStringLiteral("StudentPaymentsView"));
}

QCoro::Task<> StudentPaymentsView::search(QString query, bool firstPage)
{
    const core::async::Guard guard(this, m_searchGeneration);
    // The first page starts without a cursor, and later ones continue after the last document
    // received.
    auto reading = m_context.service.searchStudents(query, firstPage ? std::nullopt : m_cursor);
    StudentSearchPage page = co_await std::move(reading);
    if (!guard)
        co_return;
    // Appending suits both cases, as the list was emptied before a first page was requested.
    m_results.append(page.students);
    // An empty page keeps the last cursor; it also ends the paging.
    if (page.lastDocument)
        m_cursor = page.lastDocument;
    m_hasMore = page.hasMore;
    m_searching = false;
    m_loadingMore = false;
    redraw();
}

void StudentPaymentsView::maybeLoadMore()
{
    // Lets one request run at a time, and none before the first page has brought results.
    if (m_query.isEmpty() || !m_hasMore || m_searching || m_loadingMore || m_results.isEmpty())
        return;
    const QScrollBar *bar = m_resultsScroll->verticalScrollBar();
    // With a maximum of 1000, a value of 799 leaves 201 pixels and waits, while 800 leaves 200 and
    // loads.
    if (bar->maximum() - bar->value() > loadAheadPixels)
        return;
    // Raised before the redraw, which can change the scroll range and so call this method again;
    // the flag makes that call return.
    m_loadingMore = true;
    redraw();
    core::async::startDetached(search(m_query, false), QStringLiteral("StudentPaymentsView"));
}

void StudentPaymentsView::clearSearch()
{
    // A pause still running belongs to the text being removed.
    m_debounce.stop();
    m_search->clear();
    m_query.clear();
    // Without this, a page still on its way would fill the list again after it was cleared.
    m_searchGeneration.advance();
    m_results.clear();
    clearResultRows();
    m_cursor.reset();
    m_hasMore = true;
    m_searching = false;
    m_loadingMore = false;
    redraw();
}

void StudentPaymentsView::chooseSearchResult(int index)
{
    if (index < 0 || index >= m_results.size())
        return;
    // Copied out first, because clearSearch empties the list that holds it.
    const PaymentStudent student = m_results.at(index);
    m_search->clearFocus();
    // Emptying the query first means that the redraw in chooseStudent already shows the pickers
    // and the details instead of the results.
    clearSearch();
    chooseStudent(student);
}

} // namespace orvella::features::payments::students
