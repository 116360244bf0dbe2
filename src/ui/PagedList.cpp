/*
 * Mirrors a paged query as a scrolling column of row widgets. A change in the query leads to
 * sync(), which adds rows for new documents or rebuilds the column, then picks the loading, empty
 * or content state; a replaced document swaps a single row in place. Scroll and range changes lead
 * to maybeLoadMore(), which starts the next read near the end. Row i sits at position i in the
 * layout, in m_rowWidgets and in m_shownIds, so these must change together.
 */
#include "PagedList.h"

#include "AsyncContent.h"
#include "ProgressRing.h"
#include "core/async/Detached.h"
#include "core/paging/PagedQuery.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orvella::ui {

PagedList::PagedList(core::PagedQuery &pager, RowFactory rows, QWidget *parent)
    : QWidget(parent), m_pager(pager), m_rows(std::move(rows)), m_content(new AsyncContent(this)),
      m_scroll(new QScrollArea), m_rowArea(new QWidget), m_rowLayout(new QVBoxLayout(m_rowArea)),
      m_moreRow(new QWidget(m_rowArea))
{
    m_scroll->setObjectName(QStringLiteral("pagedListScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Rows take the list's width and wrap their texts; they never scroll sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowArea->setObjectName(QStringLiteral("pagedListRows"));
    m_rowLayout->setContentsMargins(16, 8, 16, bottomSpace);
    m_rowLayout->setSpacing(8);
    m_moreRow->setObjectName(QStringLiteral("loadingMoreRow"));
    auto *moreLayout = new QHBoxLayout(m_moreRow);
    auto *ring = new ProgressRing(m_moreRow);
    ring->setFixedSize(22, 22);
    moreLayout->addStretch();
    moreLayout->addWidget(ring);
    moreLayout->addStretch();
    // The ring row and the stretch stay last because sync() inserts row i at layout position i,
    // which pushes both down.
    m_rowLayout->addWidget(m_moreRow);
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_rowArea);
    m_content->setContent(m_scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &PagedList::maybeLoadMore);
    // A new page changes the range; the check then waits for the layout to settle.
    connect(bar, &QScrollBar::rangeChanged, this,
            [this] { QTimer::singleShot(0, this, &PagedList::maybeLoadMore); });
    connect(&pager, &core::PagedQuery::changed, this, &PagedList::sync);
    connect(&pager, &core::PagedQuery::documentReplaced, this, &PagedList::replaceRow);
    // The pager may hold documents already, so the first state is drawn without waiting for a
    // signal.
    sync();
}

void PagedList::setEmptyText(const QString &text)
{
    // Kept because sync() passes it on whenever the list turns out empty; the screen changes at
    // once only if that state is showing now.
    m_emptyText = text;
    if (m_content->state() == AsyncContent::State::Empty)
        m_content->showEmpty(text);
}

void PagedList::setBottomSpace(int pixels)
{
    const QMargins margins = m_rowLayout->contentsMargins();
    m_rowLayout->setContentsMargins(margins.left(), margins.top(), margins.right(), pixels);
}

QWidget *PagedList::row(int index) const
{
    // value() gives a null pointer for an index outside the list.
    return m_rowWidgets.value(index);
}

bool PagedList::showsMoreIndicator() const
{
    // isHidden() reads the row's own flag, so the answer holds even while the whole list is off
    // screen, where isVisible() would be false.
    return !m_moreRow->isHidden();
}

void PagedList::clearRows()
{
    // Deleting a widget also takes it out of its layout, so the ring row moves back to position 0.
    for (QWidget *row : std::as_const(m_rowWidgets))
        delete row;
    m_rowWidgets.clear();
    m_shownIds.clear();
    m_rowCount = 0;
}

void PagedList::redrawRows()
{
    // Read first, since removing the rows can shrink the range and pull the value down with it.
    const int position = m_scroll->verticalScrollBar()->value();
    clearRows();
    sync();
    m_scroll->verticalScrollBar()->setValue(position);
}

void PagedList::sync()
{
    const QList<cloud::DocumentSnapshot> &documents = m_pager.documents();
    // Rows already shown stay when the documents only grew; anything else draws them anew.
    bool prefix = m_shownIds.size() <= documents.size();
    // Shown a, b against a, b, c passes and only c is made below; against b, c it fails at index 0
    // and all rows go. Only ids count here: a document with new contents under the same id keeps
    // its row, which is replaceRow()'s work.
    for (int i = 0; prefix && i < m_shownIds.size(); ++i)
        prefix = documents.at(i).id() == m_shownIds.at(i);
    if (!prefix)
        clearRows();
    // After clearRows() m_shownIds is empty, so the same loop starts at 0 and draws everything.
    for (int i = int(m_shownIds.size()); i < documents.size(); ++i) {
        QWidget *row = m_rows(documents.at(i), i);
        row->setParent(m_rowArea);
        m_rowLayout->insertWidget(i, row);
        m_rowWidgets.append(row);
        m_shownIds.append(documents.at(i).id());
    }
    m_rowCount = int(m_rowWidgets.size());
    m_moreRow->setVisible(m_pager.hasMore() && m_rowCount > 0);

    // Loading is tested first, so that an empty list does not show the empty text while a read is
    // under way.
    if (m_pager.isLoading())
        m_content->showLoading();
    else if (documents.isEmpty())
        m_content->showEmpty(m_emptyText);
    else
        m_content->showContent();
}

void PagedList::replaceRow(int index)
{
    if (index >= m_rowWidgets.size())
        return; // not drawn yet: sync() draws it from the document
    // m_shownIds keeps its entry. Should the new document's id differ, the next sync() finds the
    // mismatch and draws all rows anew.
    QWidget *row = m_rows(m_pager.documents().at(index), index);
    row->setParent(m_rowArea);
    QWidget *old = m_rowWidgets.at(index);
    // replaceWidget() hands back the old layout item, which the caller owns; deleting it leaves
    // the old widget alive.
    delete m_rowLayout->replaceWidget(old, row);
    // Later: the old row may be the sender of what led here.
    old->hide();
    old->deleteLater();
    m_rowWidgets[index] = row;
    row->show();
}

void PagedList::maybeLoadMore()
{
    // A scroll near the end fires many signals, and the isLoadingMore() test keeps them from each
    // starting a read.
    if (m_content->state() != AsyncContent::State::Content || !m_pager.hasMore() || m_pager.isLoadingMore())
        return;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // With a maximum of 1000 and 200 pixels ahead, value 800 loads and 799 does not. Rows that do
    // not fill the view leave both at 0, so the next page is read without any scrolling.
    if (bar->maximum() - bar->value() > m_loadAhead)
        return;
    core::async::startDetached(m_pager.loadMore(), QStringLiteral("PagedList"));
}

} // namespace orvella::ui
