#pragma once

#include "cloud/Snapshot.h"

#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace orvella::core {
class PagedQuery;
}

namespace orvella::ui {

class AsyncContent;

// Shows a PagedQuery: a ring while its first page is read, the empty text when it has nothing, else
// one row per document, a final row with a small ring while more may exist, and free space below
// for a floating button. When the scroll position comes within 200 pixels of the end (or the rows
// do not fill the view), the next page is asked for.
class PagedList : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadAheadPixels = 200;
    static constexpr int bottomSpace = 80;

    // Makes the widget of one row; `index` counts from 0.
    using RowFactory = std::function<QWidget *(const cloud::DocumentSnapshot &document, int index)>;

    // `pager` must outlive the list.
    PagedList(core::PagedQuery &pager, RowFactory rows, QWidget *parent = nullptr);

    void setEmptyText(const QString &text);
    // How near the end (in pixels) the next page is asked for; loadAheadPixels unless set.
    void setLoadAhead(int pixels) { m_loadAhead = pixels; }
    // Free space below the last row; bottomSpace (room for a floating button) unless set.
    void setBottomSpace(int pixels);
    // Makes every row again (a language or mode change), keeping the scroll position.
    void redrawRows();

    int rowCount() const { return m_rowCount; }
    QWidget *row(int index) const;
    bool showsMoreIndicator() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    AsyncContent *content() const { return m_content; }

private:
    void sync();
    void replaceRow(int index);
    void maybeLoadMore();
    void clearRows();

    core::PagedQuery &m_pager;
    RowFactory m_rows;
    AsyncContent *m_content;
    QScrollArea *m_scroll;
    QWidget *m_rowArea;
    QVBoxLayout *m_rowLayout;
    QWidget *m_moreRow;
    QString m_emptyText;
    QList<QWidget *> m_rowWidgets;
    QStringList m_shownIds;
    int m_rowCount = 0;
    int m_loadAhead = loadAheadPixels;
};

} // namespace orvella::ui
