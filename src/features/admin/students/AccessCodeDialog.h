#pragma once

#include "cloud/Snapshot.h"
#include "core/model/Student.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace orvella::features {
struct AppContext;
}
namespace orvella::ui {
class TextBinder;
}

namespace orvella::features::admin::students {

class AccessCodeGenerator;

// Shows a student's access code, copies it, and generates a new one. A new code unlinks every
// parent at once: the student's parent list is read, emptied and each parent's link document
// deleted in one transaction, so a parent who linked a moment ago is unlinked too.
class AccessCodeDialog : public QDialog {
    Q_OBJECT
public:
    AccessCodeDialog(AppContext &context, AccessCodeGenerator &codes, std::optional<QString> schoolId,
                     const cloud::DocumentSnapshot &student, QWidget *parent);

    // Told of a new code once it is stored, even when the dialog has been closed meanwhile.
    using CodeReplaced =
        std::function<void(const QString &studentId, const QString &code, cloud::Timestamp at)>;
    void setOnCodeReplaced(CodeReplaced onReplaced) { m_onReplaced = std::move(onReplaced); }

    QString shownCode() const { return m_code.value_or(QString()); }
    bool isBusy() const { return m_busy; }
    void copyCode();
    void regenerate();

private:
    void redraw();
    QCoro::Task<> replaceCode();

    AppContext &m_context;
    AccessCodeGenerator &m_codes;
    std::optional<QString> m_schoolId;
    model::Student m_student;
    std::optional<QString> m_code;
    bool m_busy = false;
    CodeReplaced m_onReplaced;

    ui::TextBinder *m_texts;
    QLabel *m_title;
    QLabel *m_none;
    QWidget *m_codeRow;
    QLabel *m_codeLabel;
    QToolButton *m_copy;
    QPushButton *m_generate;
};

} // namespace orvella::features::admin::students
