#pragma once

#include "YearEndContext.h"
#include "features/admin/AdminScope.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

namespace orvella::ui {
class AsyncContent;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::year_end {

class ArchiveCard;
class CleanupCard;
class PromotionCard;

// The change of school year: promoting a whole class into another, archiving a final-year class,
// and asking the backend to clear the past year's data. Each on its own card, in that order.
class YearEndManagementPage : public QWidget {
    Q_OBJECT
public:
    explicit YearEndManagementPage(AdminScope &scope, QWidget *parent = nullptr);
    ~YearEndManagementPage() override;

    bool isLoading() const { return m_loading; }
    bool isSchoolIdValid() const { return m_schoolIdValid; }
    const QList<model::SchoolClass> &classes() const { return m_context->classes; }
    PromotionCard *promotionCard() const { return m_promotion; }
    ArchiveCard *archiveCard() const { return m_archive; }
    CleanupCard *cleanupCard() const { return m_cleanup; }
    ui::AsyncContent *states() const { return m_states; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void redraw();
    QCoro::Task<> start();

    ui::TextBinder *m_texts;
    std::unique_ptr<YearEndContext> m_context;
    bool m_loading = true;
    bool m_schoolIdValid = false;
    bool m_firstStartPending = true;
    ui::AsyncContent *m_states;
    PromotionCard *m_promotion;
    ArchiveCard *m_archive;
    CleanupCard *m_cleanup;
};

} // namespace orvella::features::admin::year_end
