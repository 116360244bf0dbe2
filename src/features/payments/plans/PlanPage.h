#pragma once

#include "core/l10n/LocalizedText.h"
#include "features/payments/PaymentContext.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace orvella::ui {
class AsyncContent;
class BusyButton;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::payments::plans {

class PlanForm;

// What both plan editors look like: a bar with a way back (nothing saved) and the title, then a
// scrolling column of the shared plan form, the editor's own cards and its save button. The page
// closes by deleting itself.
class PlanPage : public QWidget {
    Q_OBJECT
public:
    PlanForm *form() const { return m_form; }
    ui::BusyButton *saveButton() const { return m_save; }
    QToolButton *backButton() const { return m_back; }
    ui::AsyncContent *content() const { return m_content; }
    QString title() const;

protected:
    PlanPage(PaymentContext &context, const core::LocalizedText &title, const core::LocalizedText &saveLabel,
             QWidget *parent);

    // Adds a card between the form and the save button.
    void addCard(QWidget *card);
    // Leaves the page; the frame shows the tabs again.
    void close();
    // Awaits the plan's write and says how it went; true when it was saved. False also when the
    // page went meanwhile: the caller then touches nothing.
    QCoro::Task<bool> awaitSave(QCoro::Task<> writing, const core::LocalizedText &savedText);
    void changeEvent(QEvent *event) override;

    PaymentContext &m_context;
    ui::TextBinder *m_texts;
    ui::AsyncContent *m_content;
    PlanForm *m_form;
    ui::BusyButton *m_save;

private:
    void drawBackIcon();

    QLabel *m_title;
    QToolButton *m_back;
    QVBoxLayout *m_column;
};

} // namespace orvella::features::payments::plans
