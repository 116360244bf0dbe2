/*
 * Keeps a growing list of documents that is filled page by page from one query. Both loaders check
 * the state flags and then hand over to read(), which fetches, updates the list and cursor, and
 * signals. After a reset, loadFirstPage() has to run before loadMore() does anything.
 */
#include "PagedQuery.h"

#include "core/async/Detached.h"

namespace orvella::core {

PagedQuery::PagedQuery(cloud::DocumentStore &store, int pageSize, QObject *parent)
    : QObject(parent), m_store(store), m_pageSize(pageSize)
{
}

void PagedQuery::setQuery(std::optional<cloud::Query> query)
{
    m_query = std::move(query);
    reset();
}

void PagedQuery::reset()
{
    m_generation.advance();
    m_documents.clear();
    m_cursor.reset();
    m_hasMore = true;
    // Set although no read has started yet: it holds loadMore() back until the first page has been
    // read.
    m_loading = true;
    m_loadingMore = false;
    Q_EMIT changed();
}

bool PagedQuery::replaceDocument(const cloud::DocumentSnapshot &document)
{
    for (int i = 0; i < m_documents.size(); ++i) {
        if (m_documents.at(i).path() == document.path()) {
            m_documents[i] = document;
            Q_EMIT documentReplaced(i);
            return true;
        }
    }
    return false;
}

QCoro::Task<> PagedQuery::loadFirstPage()
{
    if (!m_query) {
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    if (!m_hasMore)
        co_return;
    auto reading = read(true);
    co_await std::move(reading);
}

QCoro::Task<> PagedQuery::loadMore()
{
    if (!m_query || m_loading || m_loadingMore || !m_hasMore)
        co_return;
    auto reading = read(false);
    co_await std::move(reading);
}

QCoro::Task<> PagedQuery::read(bool firstPage)
{
    const async::Guard guard(this, m_generation);
    if (firstPage)
        m_loading = true;
    else
        m_loadingMore = true;
    Q_EMIT changed();
    cloud::Query query = m_query->limit(m_pageSize);
    // Without a cursor, as after a failed first page, the read starts at the beginning of the
    // query.
    if (!firstPage && m_cursor)
        query = query.startAfter(*m_cursor);
    QList<cloud::DocumentSnapshot> page;
    QString error;
    std::exception_ptr failure;
    bool readFailed = false;
    try {
        auto reading = m_store.getQuery(query);
        page = co_await std::move(reading);
    } catch (...) {
        error = async::describe(std::current_exception());
        failure = std::current_exception();
        readFailed = true;
    }
    // After a reset during the wait, the flags and the list belong to the newer generation and
    // must stay untouched.
    if (!guard)
        co_return;
    if (firstPage)
        m_loading = false;
    else
        m_loadingMore = false;
    if (readFailed) {
        m_lastFailure = failure;
        Q_EMIT changed();
        Q_EMIT failed(error, firstPage);
        co_return;
    }
    if (firstPage)
        m_documents = page;
    else
        m_documents.append(page);
    if (!page.isEmpty())
        m_cursor = page.constLast();
    // A full page leaves the end open: with 40 documents and pages of 20, a third, empty read ends
    // the list.
    if (page.size() < m_pageSize)
        m_hasMore = false;
    Q_EMIT changed();
}

} // namespace orvella::core
