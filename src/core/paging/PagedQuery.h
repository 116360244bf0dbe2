#pragma once

#include "cloud/DocumentStore.h"
#include "core/async/Guard.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <exception>
#include <optional>

namespace orvella::core {

// Reads a query a page at a time: each page starts after the last document read, so a long list is
// never read whole. Every read carries the generation it started in; reset() (another class chosen,
// a student archived) starts a new one, and an answer of an older generation is dropped.
class PagedQuery : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultPageSize = 20;

    // `store` must outlive the pager.
    explicit PagedQuery(cloud::DocumentStore &store, int pageSize = defaultPageSize,
                        QObject *parent = nullptr);

    // The query without limit or cursor; nullopt when there is nothing to read (no class chosen).
    // Resets.
    void setQuery(std::optional<cloud::Query> query);
    const std::optional<cloud::Query> &query() const { return m_query; }

    // Forgets every document, the cursor and any read under way; loading and has-more are set again.
    void reset();
    // The first page, unless has-more is clear. Without a query it only clears loading.
    QCoro::Task<> loadFirstPage();
    // The next page, only while has-more is set and no other page is being read.
    QCoro::Task<> loadMore();

    // Puts a document the page changed itself in place of the one read with that path, so that its
    // row shows the change without a new read; false when no such document was read.
    bool replaceDocument(const cloud::DocumentSnapshot &document);

    const QList<cloud::DocumentSnapshot> &documents() const { return m_documents; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    int pageSize() const { return m_pageSize; }
    // The failure of the last read that failed (what failed() reports as text), for core::failureText.
    std::exception_ptr lastFailure() const { return m_lastFailure; }

Q_SIGNALS:
    // Anything above changed.
    void changed();
    // The document at `index` was replaced (replaceDocument).
    void documentReplaced(int index);
    // A read failed; the documents read so far stay.
    void failed(const QString &error, bool firstPage);

private:
    QCoro::Task<> read(bool firstPage);

    cloud::DocumentStore &m_store;
    int m_pageSize;
    std::optional<cloud::Query> m_query;
    QList<cloud::DocumentSnapshot> m_documents;
    std::optional<cloud::DocumentSnapshot> m_cursor;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    std::exception_ptr m_lastFailure;
    async::Generation m_generation;
};

} // namespace orvella::core
