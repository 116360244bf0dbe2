/*
 * Lists the named active students of one class page by page, in a scrolling list under a caption.
 * showClass() turns the class id into a query, hands it to the pager and starts the first read;
 * the pager's documents become rows through makeRow(), and its failures come back through the
 * failed signal. m_classId keeps the chosen class so that reload() can repeat the query after a
 * move. Reads run detached, so showClass() does not wait for the students. Caption and empty text
 * are set from outside.
 */
#include "StudentPreview.h"

#include "YearEndContext.h"
#include "YearEndTexts.h"
#include "core/async/Detached.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "core/model/Student.h"
#include "core/paging/PagedQuery.h"
#include "ui/LayoutAlignment.h"
#include "ui/MessageBar.h"
#include "ui/PagedList.h"
#include "ui/PositionBadge.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvella::features::admin::year_end {

namespace {

constexpr int listHeight = 200;
constexpr int loadAhead = 100;
constexpr int badgeSize = 28;

} // namespace

StudentPreview::StudentPreview(YearEndContext &context, QString purpose, QWidget *parent)
    : QWidget(parent), m_context(context), m_purpose(std::move(purpose)),
      m_pager(new core::PagedQuery(*context.scope.app.store, core::PagedQuery::defaultPageSize, this)),
      m_caption(new QLabel(this))
{
    m_caption->setObjectName(QStringLiteral("previewCaption"));
    m_caption->setWordWrap(true);
    m_list = new ui::PagedList(
        *m_pager, [this](const auto &document, int index) { return makeRow(document, index); }, this);
    m_list->setObjectName(QStringLiteral("previewList"));
    m_list->setLoadAhead(loadAhead);
    m_list->setBottomSpace(8);
    m_list->setFixedHeight(listHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    layout->addWidget(m_list);
    // Nothing is chosen yet: the list is empty rather than loading.
    m_pager->setQuery(std::nullopt);
    core::async::startDetached(m_pager->loadFirstPage(), QStringLiteral("StudentPreview"));

    // A failed first page leaves the list without students and is reported to the user; a failure
    // on a later page is only logged.
    connect(m_pager, &core::PagedQuery::failed, this, [this](const QString &error, bool firstPage) {
        if (!firstPage) {
            core::log::line(QStringLiteral("Error fetching more students for %1: %2").arg(m_purpose, error));
            return;
        }
        core::log::line(QStringLiteral("Error fetching students for %1 (class %2): %3")
                            .arg(m_purpose, m_classId.value_or(QString()), error));
        ui::showMessage(this,
                        m_context.binder.text(texts::errorFetchingStudents)
                            .arg(core::failureText(m_pager->lastFailure(), m_context.binder.locale())),
                        ui::MessageKind::Failure);
    });
}

void StudentPreview::showClass(const std::optional<QString> &classId)
{
    // Another class starts at its top; an old position near the end would read its second page at once.
    m_list->scrollArea()->verticalScrollBar()->setValue(0);
    // reload() passes m_classId itself here. The conditional makes a copy before the assignment,
    // so the aliasing does no harm, and the code below reads the normalised m_classId, in which an
    // empty id has become nullopt.
    m_classId = classId && !classId->isEmpty() ? classId : std::nullopt;
    if (!m_classId) {
        m_pager->setQuery(std::nullopt);
    } else {
        using cloud::FilterOp;
        // Ordering by the name leaves out a student without one, as the query's index does.
        m_pager->setQuery(
            cloud::Query(cloud::CollectionPath::parse(model::collection::students))
                .where(model::field::schoolId, FilterOp::Equal, cloud::Value(m_context.schoolId))
                .where(model::field::classId, FilterOp::Equal, cloud::Value(*m_classId))
                .where(model::field::status, FilterOp::Equal, cloud::Value(model::studentStatus::active))
                .orderBy(model::field::studentName));
    }
    core::async::startDetached(m_pager->loadFirstPage(), QStringLiteral("StudentPreview"));
}

void StudentPreview::reload()
{
    showClass(m_classId);
}

// A row gets its digits and its fallback name when it is made, so a language change needs new
// rows.
void StudentPreview::redrawRows()
{
    m_list->redrawRows();
}

void StudentPreview::setCaption(const QString &text)
{
    m_caption->setText(text);
}

void StudentPreview::setEmptyText(const QString &text)
{
    m_list->setEmptyText(text);
}

// Counts the documents read so far, not the class: with 45 named students it gives 20, then 40,
// then 45. The count in the confirmation can be higher, since the move also takes students without
// a name, whom this query leaves out.
int StudentPreview::loadedCount() const
{
    return int(m_pager->documents().size());
}

QWidget *StudentPreview::makeRow(const cloud::DocumentSnapshot &document, int index) const
{
    const model::Student student = model::Student::fromSnapshot(document);
    auto *row = new QWidget;
    auto *badge = new ui::PositionBadge(badgeSize, ui::Theme::primaryContainer, ui::Theme::onPrimary, row);
    // index counts from 0 and the badge from 1.
    badge->setNumber(index + 1, m_context.binder.locale().localizations().formattingLocale());
    auto *name = new QLabel(student.studentName.value_or(m_context.binder.text(texts::unnamedStudent)), row);
    name->setObjectName(QStringLiteral("previewName"));
    name->setWordWrap(true);
    // Without this a QLabel guesses the format, and a name that looks like markup would be
    // rendered as rich text.
    name->setTextFormat(Qt::PlainText);
    ui::alignWithLayout(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(badge);
    layout->addWidget(name, 1);
    return row;
}

} // namespace orvella::features::admin::year_end
