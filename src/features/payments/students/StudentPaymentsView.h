#pragma once

#include "core/async/Guard.h"
#include "features/payments/PaymentContext.h"

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace orvella::ui {
class AsyncContent;
class CardColumn;
class FloatingActionButton;
class ProgressRing;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::payments::students {

class RecordPaymentDialog;

// The "Student Payments" tab: find a student by class or by name, see what they owe and have paid
// installment by installment, record a payment against one installment and print its receipt, and
// open the student's private plan. Every answer is bound to what was asked: a class's students,
// a search's results and a student's details that arrive after another choice are dropped.
class StudentPaymentsView : public QWidget {
    Q_OBJECT
public:
    explicit StudentPaymentsView(PaymentContext &context, QWidget *parent = nullptr);
    ~StudentPaymentsView() override;

    static constexpr std::chrono::milliseconds searchDelay{500};
    // Tests: how long typing must pause before a search runs.
    void setSearchDelay(std::chrono::milliseconds delay) { m_debounce.setInterval(delay); }

    void chooseClass(const QString &classId);
    void chooseStudent(const PaymentStudent &student);
    void openPrivatePlan();

    bool isLoadingClasses() const { return m_loadingClasses; }
    bool isLoadingStudents() const { return m_loadingStudents; }
    bool isSearching() const { return m_searching || m_loadingMore || m_debounce.isActive(); }
    bool isLoadingDetails() const { return m_student && !m_details && m_detailsError.isEmpty(); }
    const std::optional<PaymentStudent> &selectedStudent() const { return m_student; }
    const std::optional<StudentPaymentDetails> &details() const { return m_details; }
    const QList<PaymentStudent> &searchResults() const { return m_results; }
    bool hasMoreResults() const { return m_hasMore; }
    QScrollArea *resultsScroll() const { return m_resultsScroll; }
    QWidget *resultRow(int index) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void redraw();
    void drawSelectors();
    void drawResults();
    void clearResultRows();
    void drawDetails();
    void placeSearchRing();

    void searchTextChanged();
    void runSearchIfChanged();
    void clearSearch();
    void chooseSearchResult(int index);
    void maybeLoadMore();
    void openRecordDialog(int installment);
    void paymentRecorded(const PaymentTransaction &transaction, const PaymentStudent &student);
    QString classNameOf(const QString &classId) const;

    QCoro::Task<> loadClasses();
    QCoro::Task<> loadStudentsOfClass(QString classId);
    QCoro::Task<> loadDetails(PaymentStudent student);
    QCoro::Task<> search(QString query, bool firstPage);
    QCoro::Task<> printReceipt(PaymentTransaction transaction, PaymentStudent student, QString className);
    QWidget *lastPaymentCard();

    PaymentContext &m_context;
    ui::TextBinder *m_texts;
    QTimer m_debounce;

    // The class and student drop-downs.
    QList<PaymentClass> m_classes;
    bool m_loadingClasses = true;
    std::optional<QString> m_selectedClassId;
    QList<PaymentStudent> m_classStudents;
    bool m_loadingStudents = false;
    core::async::Generation m_classGeneration;

    // The selected student and their details (or the error that stopped them).
    std::optional<PaymentStudent> m_student;
    std::optional<StudentPaymentDetails> m_details;
    // The payment recorded last on this page, and for whom: its receipt can be printed for as long
    // as that student is shown, not only while the message offers it.
    std::optional<std::pair<PaymentTransaction, PaymentStudent>> m_lastPayment;
    QString m_detailsError;
    bool m_openEditorWhenLoaded = false;
    core::async::Generation m_detailsGeneration;

    // The name search.
    QString m_query;
    QList<PaymentStudent> m_results;
    std::optional<cloud::DocumentSnapshot> m_cursor;
    bool m_hasMore = true;
    bool m_searching = false;
    bool m_loadingMore = false;
    core::async::Generation m_searchGeneration;

    QLineEdit *m_search = nullptr;
    ui::ProgressRing *m_searchRing = nullptr;
    QToolButton *m_clear = nullptr;
    QStackedWidget *m_modes = nullptr;
    QComboBox *m_classPicker = nullptr;
    QComboBox *m_studentPicker = nullptr;
    QLabel *m_classLabel = nullptr;
    QLabel *m_studentLabel = nullptr;
    ui::AsyncContent *m_detailsArea = nullptr;
    ui::CardColumn *m_breakdown = nullptr;
    ui::AsyncContent *m_resultsArea = nullptr;
    QScrollArea *m_resultsScroll = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
    QList<QWidget *> m_resultRows;
    QWidget *m_moreRow = nullptr;
    ui::FloatingActionButton *m_privatePlan = nullptr;
};

} // namespace orvella::features::payments::students
