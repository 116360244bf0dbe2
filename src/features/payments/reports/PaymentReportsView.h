#pragma once

#include "PaymentReportExport.h"
#include "features/admin/reports/ReportDelivery.h"
#include "features/payments/PaymentContext.h"
#include "ui/MessageKind.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace orvella::ui {
class AsyncContent;
class CardColumn;
class FloatingActionButton;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::payments::reports {

// "Reports": for one class, every active student with a plan, what was paid, the balance and the
// status; "Send All Reminders" notifies the parents of the overdue ones, and the report can be
// exported as CSV or PDF. Choosing a class only stores it: the rows shown are those of the last
// "Generate" until the next one.
class PaymentReportsView : public QWidget {
    Q_OBJECT
public:
    explicit PaymentReportsView(PaymentContext &context, QWidget *parent = nullptr);
    ~PaymentReportsView() override;

    bool isLoadingClasses() const { return m_loadingClasses; }
    bool isGenerating() const { return m_generating; }
    bool isSending() const { return m_sending; }
    const QList<PaymentReportRow> &rows() const { return m_rows; }
    void selectClass(const QString &classId);
    void generate();
    void sendAllReminders();
    void exportCsv();
    void exportPdf();

    // The export's words in the current language.
    ReportLabels labels() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void redraw();
    void drawRows();
    QCoro::Task<> loadClasses();
    QCoro::Task<> generateReport(PaymentClass chosen);
    QCoro::Task<> sendReminders(QList<PaymentReportRow> overdue);
    void saveAndOpen(const QByteArray &bytes, const QString &fileName);
    static admin::reports::DeliveryTexts deliveryTexts();
    bool hasOverdueRow() const;
    void message(const QString &text, ui::MessageKind kind);

    PaymentContext &m_context;
    ui::TextBinder *m_texts;

    QList<PaymentClass> m_classes;
    bool m_loadingClasses = true;
    bool m_startPending = true;
    std::optional<QString> m_selectedClassId;
    QList<PaymentReportRow> m_rows;
    // The class the rows were generated for; the drop-down may since show another.
    QString m_rowsClassName;
    std::optional<QString> m_error;
    bool m_generating = false;
    bool m_generatedOnce = false;
    bool m_sending = false;
    std::optional<QString> m_fontFamily;

    QComboBox *m_classPicker;
    QPushButton *m_generate;
    QPushButton *m_exportCsv;
    QPushButton *m_exportPdf;
    QWidget *m_exportBar;
    ui::AsyncContent *m_area;
    ui::CardColumn *m_column;
    ui::FloatingActionButton *m_send;
    QLabel *m_note;
};

} // namespace orvella::features::payments::reports
