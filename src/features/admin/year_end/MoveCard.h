#pragma once

#include "cloud/Snapshot.h"
#include "cloud/WriteBatch.h"
#include "core/l10n/LocalizedText.h"
#include "ui/Card.h"
#include "ui/ConfirmationDialog.h"

#include <QCoro/QCoroTask>
#include <functional>

class QLabel;

namespace orvella::ui {
class BusyButton;
}

namespace orvella::features::admin::year_end {

struct YearEndContext;
class StudentPreview;

// A card that moves every active student of one class at once (promotion, archiving): its button
// stays busy from the click until the write is done, so one click moves the class once; the
// students written are those read just before the confirmation; a successful move offers "Undo"
// for 10 seconds, which puts back those students that are still as the move left them. The undo
// needs neither the card nor the page, so it works wherever the window's bar is clicked.
class MoveCard : public ui::Card {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds undoTime{10};

    ui::BusyButton *actionButton() const { return m_button; }
    StudentPreview *preview() const { return m_preview; }
    virtual void redraw() = 0;
    // The line above the preview, with the number of students loaded so far.
    virtual QString caption() const = 0;

Q_SIGNALS:
    // Students were moved back by an undo.
    void undone();

protected:
    struct Move {
        QString classId;
        const core::LocalizedText *nothingToMove;
        // The question, given how many students were read.
        std::function<ui::ConfirmationRequest(qsizetype count)> confirmation;
        std::function<cloud::WriteBatch(const QList<cloud::DocumentSnapshot> &students)> writes;
        QString logLine;
        const core::LocalizedText *done;   // %1: the count
        const core::LocalizedText *failed; // %1: the error
    };

    MoveCard(YearEndContext &context, const QString &purpose, QWidget *parent);
    void start(Move move);

    YearEndContext &m_context;
    QLabel *m_heading;
    ui::BusyButton *m_button;
    StudentPreview *m_preview;

private:
    QCoro::Task<> readAndConfirm(Move move);
    QCoro::Task<> commit(Move move, QList<cloud::DocumentSnapshot> students);
};

} // namespace orvella::features::admin::year_end
