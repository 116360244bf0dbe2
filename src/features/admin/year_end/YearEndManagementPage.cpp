/*
 * Stacks the promotion, archive and clean-up cards in one scrolling column and prepares the data
 * they share. The first show event runs start(), which puts the school id and the class list into
 * the context the cards hold by reference, then redraws. redraw() picks what is visible from
 * m_loading and m_schoolIdValid and passes the refresh on to the cards, so a change of those flags
 * or of the context needs a call to it. An undo in one card reloads both previews.
 */
#include "YearEndManagementPage.h"

#include "ArchiveCard.h"
#include "CleanupCard.h"
#include "PromotionCard.h"
#include "StudentPreview.h"
#include "YearEndTexts.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/log/Log.h"
#include "core/state/SchoolContext.h"
#include "core/state/SchoolDataService.h"
#include "ui/AsyncContent.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"

#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvella::features::admin::year_end {

namespace {

constexpr int pageMargin = 24;
constexpr int cardGap = 40;

} // namespace

// The context starts with an empty school id and no classes; start() fills both.
YearEndManagementPage::YearEndManagementPage(AdminScope &scope, QWidget *parent)
    : QWidget(parent), m_texts(new ui::TextBinder(*scope.app.localeProvider, this)),
      m_context(std::make_unique<YearEndContext>(YearEndContext{scope, *m_texts, {}, {}}))
{
    setObjectName(QStringLiteral("yearEndPage"));
    build();
    m_texts->onChange([this] {
        // redraw() does not reach the preview rows, whose texts were fixed when they were made.
        m_promotion->preview()->redrawRows();
        m_archive->preview()->redrawRows();
        redraw();
    });
}

// The cards refer to the context: they go first.
YearEndManagementPage::~YearEndManagementPage()
{
    // Without this the cards would go in QWidget's own destructor, which runs after the members,
    // the context among them, are destroyed.
    delete m_states;
}

void YearEndManagementPage::build()
{
    m_states = new ui::AsyncContent(this);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("yearEndScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    m_promotion = new PromotionCard(*m_context, column);
    m_archive = new ArchiveCard(*m_context, column);
    m_cleanup = new CleanupCard(*m_context, column);
    auto *divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    layout->setSpacing(cardGap);
    layout->addWidget(m_promotion);
    layout->addWidget(m_archive);
    layout->addWidget(divider);
    layout->addWidget(m_cleanup);
    layout->addStretch(1);
    scroll->setWidget(column);
    m_states->setContent(scroll);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_states);

    // Students an undo put back may belong to either preview.
    for (MoveCard *card : {static_cast<MoveCard *>(m_promotion), static_cast<MoveCard *>(m_archive)})
        connect(card, &MoveCard::undone, this, [this] {
            m_promotion->preview()->reload();
            m_archive->preview()->reload();
        });
}

void YearEndManagementPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_firstStartPending)
        return;
    // A page can be shown many times. Cleared before the start, the flag keeps a later show from
    // running start() again, which would append the classes a second time.
    m_firstStartPending = false;
    core::async::startDetached(start(), QStringLiteral("YearEndManagementPage"));
}

void YearEndManagementPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The arrow between the selectors points the way the text reads.
    if (event->type() == QEvent::LayoutDirectionChange)
        redraw();
}

QCoro::Task<> YearEndManagementPage::start()
{
    const core::async::Guard guard(this);
    m_loading = true;
    redraw();
    const std::optional<QString> schoolId = m_context->scope.schoolContext.schoolId();
    if (!schoolId) {
        core::log::line(QStringLiteral(
            "CRITICAL ERROR in YearEndManagementPage: School ID is null. Features will be disabled."));
        ui::showMessageSoon(
            this, [this] { return m_texts->text(texts::schoolIdMissing); }, ui::MessageKind::Failure,
            std::chrono::seconds(10));
        m_schoolIdValid = false;
        m_loading = false;
        redraw();
        co_return;
    }
    // Stored before the wait: the cards' queries and requests take the school from the context.
    m_context->schoolId = *schoolId;
    core::log::line(QStringLiteral("YearEndManagementPage: Initialized with School ID: %1").arg(*schoolId));
    auto reading = m_context->scope.schoolData.read(core::SchoolDataService::Classes, *schoolId);
    const core::SchoolDataService::ListRead answer = co_await std::move(reading);
    // The page may have been closed during the read, and its context with it.
    if (!guard)
        co_return;
    // A failed read does not end the start: loading is still switched off below, and the page
    // shows its cards with whatever classes the answer holds.
    if (answer.failed) {
        core::log::line(QStringLiteral("Error fetching classes for dropdowns: ") + answer.error);
        ui::showMessage(this,
                        m_texts->text(texts::errorFetchingClasses)
                            .arg(core::failureText(answer.exception, m_texts->locale())),
                        ui::MessageKind::Failure);
    }
    for (const cloud::DocumentSnapshot &document : answer.documents)
        m_context->classes.append(model::SchoolClass::fromSnapshot(document));
    m_schoolIdValid = true;
    m_loading = false;
    redraw();
}

void YearEndManagementPage::redraw()
{
    // Loading is tested first, because m_schoolIdValid is not settled until start() has finished.
    if (m_loading)
        m_states->showLoading(m_texts->text(texts::loading));
    else if (!m_schoolIdValid)
        m_states->showError(m_texts->text(texts::unavailable));
    else
        m_states->showContent();
    // The cards are refreshed in all three states, so their texts and buttons are current when the
    // content appears.
    m_promotion->redraw();
    m_archive->redraw();
    m_cleanup->redraw();
}

} // namespace orvella::features::admin::year_end
