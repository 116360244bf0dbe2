#pragma once

#include "PrintDialogSeam.h"
#include "StudentListPdf.h"
#include "core/model/SchoolClass.h"
#include "features/admin/AdminScope.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace orvella::ui {
class AsyncContent;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::reports {

// "Print Reports": the active students of one class, all of them or those without a linked parent,
// as a printable list with their access codes. The list goes to the print dialog; when printing is
// not possible it is saved to the documents folder and opened with the desktop's viewer.
class PrintReportsPage : public QWidget {
    Q_OBJECT
public:
    explicit PrintReportsPage(AdminScope &scope, QWidget *parent = nullptr);
    ~PrintReportsPage() override;

    bool isLoading() const { return m_loading; }
    bool isReady() const { return m_ready; }
    bool isGenerating() const { return m_generating; }
    const std::optional<QString> &fontFamily() const { return m_fontFamily; }
    void selectClass(const QString &classId);
    void setUnlinkedOnly(bool unlinkedOnly);
    void generate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void redraw();
    QCoro::Task<> start();
    QCoro::Task<> generateReport();
    void deliver(const QByteArray &pdf, const StudentList &list, const QString &className);
    // The generation failed: says so and ends the busy state.
    void failed(const QString &error);
    QString classNameOf(const QString &classId) const;
    void message(const QString &text);

    AdminScope &m_scope;
    ui::TextBinder *m_texts;
    bool m_loading = true;
    bool m_ready = false;
    bool m_generating = false;
    bool m_firstStartPending = true;
    bool m_unlinkedOnly = false;
    std::optional<QString> m_schoolId;
    std::optional<QString> m_selectedClassId;
    QList<model::SchoolClass> m_classes;
    std::optional<QString> m_fontFamily;

    ui::AsyncContent *m_states;
    QComboBox *m_filter;
    QComboBox *m_classPicker;
    QPushButton *m_generate;
    QWidget *m_progress;
    QLabel *m_progressText;
};

} // namespace orvella::features::admin::reports
