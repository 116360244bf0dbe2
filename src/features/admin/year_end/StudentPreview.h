#pragma once

#include "cloud/Snapshot.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace orvella::core {
class PagedQuery;
}
namespace orvella::ui {
class PagedList;
}

namespace orvella::features::admin::year_end {

struct YearEndContext;

// The active students of one class, 20 at a time in a list of its own 200 pixels high, the next
// page read when the list comes within 100 pixels of its end. Choosing another class starts a new
// generation of the pager: an answer for the class chosen before is dropped.
class StudentPreview : public QWidget {
    Q_OBJECT
public:
    // `purpose` names the preview in log lines: "promotion" or "archiving".
    StudentPreview(YearEndContext &context, QString purpose, QWidget *parent = nullptr);

    // Reads the first page of the class's active students; nullopt empties the preview.
    void showClass(const std::optional<QString> &classId);
    // Reads the first page again (after a move).
    void reload();
    // Draws the rows again in the current language.
    void redrawRows();
    void setCaption(const QString &text);
    void setEmptyText(const QString &text);

    core::PagedQuery &pager() const { return *m_pager; }
    ui::PagedList *list() const { return m_list; }
    int loadedCount() const;

private:
    QWidget *makeRow(const cloud::DocumentSnapshot &document, int index) const;

    YearEndContext &m_context;
    QString m_purpose;
    std::optional<QString> m_classId;
    core::PagedQuery *m_pager;
    QLabel *m_caption;
    ui::PagedList *m_list;
};

} // namespace orvella::features::admin::year_end
