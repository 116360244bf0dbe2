/*
 * Shows one card for each count of a school and fills the cards independently of one another. The
 * constructor creates them all in the pending state and then starts one runCount() per card, so a
 * slow or failed count doesn't hold up the rest. The position in core::allSchoolCounts ties
 * everything together: the same index selects the count, its label and its card. The counts aren't
 * refreshed afterwards; a new page has to be opened for that.
 */
#include "SchoolOverviewPage.h"

#include "SuperAdminTexts.h"
#include "cloud/DocumentStore.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/log/Log.h"
#include "core/state/SchoolCounts.h"
#include "ui/CountCard.h"
#include "ui/ResponsiveCardGrid.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>
#include <array>

namespace orvella::features::super_admin {

namespace {

// Labels in the order of the counts.
const std::array<const core::LocalizedText *, core::allSchoolCounts.size()> countLabels{
    &texts::activeStudents,   &texts::totalClasses,     &texts::totalTeachers, &texts::registeredParents,
    &texts::archivedStudents, &texts::unlinkedStudents, &texts::adminAccounts,
};

} // namespace

SchoolOverviewPage::SchoolOverviewPage(AppContext &context, QString prefix, QString name, QWidget *parent)
    : QWidget(parent), m_context(context), m_prefix(std::move(prefix)), m_name(std::move(name)),
      m_grid(new ui::ResponsiveCardGrid(this))
{
    setObjectName(QStringLiteral("schoolOverviewPage"));
    auto *heading = new QLabel(text(texts::schoolOverview), this);
    heading->setObjectName(QStringLiteral("overviewHeading"));
    ui::Theme::setTextRole(heading, "title");
    QList<QWidget *> cards;
    // The labels are matched by position only, so reordering the counts without reordering
    // countLabels would put the wrong label on a number. The array's size follows the counts, but
    // a label left out would be a null pointer that is dereferenced here.
    for (std::size_t i = 0; i < core::allSchoolCounts.size(); ++i) {
        auto *card = new ui::CountCard(ui::schoolCountIcon(core::allSchoolCounts.at(i)));
        card->setObjectName(QStringLiteral("countCard%1").arg(i));
        card->setLabel(text(*countLabels.at(i)));
        card->setCompactNumbers(true);
        card->showPending();
        const core::SchoolCount count = core::allSchoolCounts.at(i);
        // Only these two counts have a page to open; the other cards stay unclickable. The click
        // is connected directly to this page's own signal, and the owner decides what to show.
        if (count == core::SchoolCount::TotalTeachers || count == core::SchoolCount::AdminAccounts) {
            card->setClickable(true);
            connect(card, &ui::CountCard::clicked, this,
                    count == core::SchoolCount::TotalTeachers ? &SchoolOverviewPage::teachersOpened
                                                              : &SchoolOverviewPage::adminsOpened);
        }
        // Filled completely before the first count starts, because runCount() finds its card by
        // this index.
        m_cards.append(card);
        cards.append(card);
    }
    m_grid->setCards(cards);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(12);
    layout->addWidget(heading);
    layout->addWidget(m_grid, 1);
    // All at once, each a server-side count: no documents are read.
    for (int i = 0; i < m_cards.size(); ++i)
        core::async::startDetached(runCount(i), QStringLiteral("SchoolOverviewPage"));
}

SchoolOverviewPage::~SchoolOverviewPage() = default;

// Runs one count and writes the result to the card at the same index. The index remains valid
// across the wait because the cards don't change after construction.
QCoro::Task<> SchoolOverviewPage::runCount(int index)
{
    const core::async::Guard guard(this);
    const core::SchoolCount count = core::allSchoolCounts.at(std::size_t(index));
    const core::SchoolCountQuery &query = core::schoolCountQuery(count);
    std::optional<QString> failure;
    std::int64_t value = 0;
    try {
        auto counting = m_context.store->count(query.forSchool(m_prefix));
        value = co_await std::move(counting);
    } catch (...) {
        failure = failureText(std::current_exception());
        // The count of unlinked students is logged with a wording of its own, the others with the
        // name of their collection.
        core::log::line(count == core::SchoolCount::UnlinkedStudents
                            ? QStringLiteral("Error fetching active unlinked students count (school: %1): %2")
                                  .arg(m_prefix, *failure)
                            : QStringLiteral("Error fetching count for %1 (school: %2): %3")
                                  .arg(query.collection, m_prefix, *failure));
    }
    if (!guard)
        co_return;
    // Whether the count failed is decided by the optional having a value, not by its text: a
    // failure with an empty description is still an error and gets the general message.
    if (failure)
        m_cards.at(index)->showError(failure->isEmpty() ? text(texts::errorLoadingData) : *failure);
    else
        m_cards.at(index)->showValue(value);
}

} // namespace orvella::features::super_admin
