/*
 * Covers both ways a confirmation is answered. Answers prepared through static calls are consumed
 * in order and delivered later from the event loop without a dialog; with none prepared, a real
 * dialog opens under the parent and a button click or Escape answers it. The fixture's ask()
 * collects what the callback receives in a list, so a test can see both the value and the number
 * of deliveries. Prepared answers outlive a single test, which is why teardown clears them.
 */
#include "ui/ConfirmationDialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace orvella::ui;

namespace {

const ConfirmationRequest deleteRequest{QStringLiteral("Delete Class"), QStringLiteral("Delete 5A?"),
                                        QStringLiteral("Delete"), QStringLiteral("Cancel"), true};

class ConfirmationDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = std::make_unique<QWidget>();
        parent->resize(400, 300);
        parent->show();
    }
    // The prepared answers are static state. One left over would make the next test's ask() answer
    // by itself, and no dialog would open there.
    void TearDown() override { ConfirmationDialog::clearPreparedAnswers(); }

    // Asks and records every answer delivered.
    void ask(const ConfirmationRequest &request = deleteRequest)
    {
        ConfirmationDialog::ask(parent.get(), request, [this](bool confirmed) { answers.append(confirmed); });
    }
    ConfirmationDialog *openDialog() const { return parent->findChild<ConfirmationDialog *>(); }

    std::unique_ptr<QWidget> parent;
    QList<bool> answers;
};

TEST_F(ConfirmationDialogTest, PreparedAnswersArriveAsynchronouslyInOrderWithoutADialog)
{
    // Two different values are queued so that a swapped order would show up in the comparison
    // below.
    ConfirmationDialog::answerNextWith(true);
    ConfirmationDialog::answerNextWith(false);
    ask();
    ask();
    EXPECT_TRUE(answers.isEmpty()) << "never inside the call";
    EXPECT_EQ(openDialog(), nullptr);
    QTRY_COMPARE(answers.size(), 2);
    EXPECT_EQ(answers, (QList<bool>{true, false}));
    EXPECT_EQ(ConfirmationDialog::preparedAnswers(), 0);

    ask();
    EXPECT_NE(openDialog(), nullptr) << "without a prepared answer the real dialog opens";
}

TEST_F(ConfirmationDialogTest, APreparedAnswerForAParentThatIsGoneIsDropped)
{
    ConfirmationDialog::answerNextWith(true);
    ask();
    // The parent goes away between the question and its delivery, the only moment at which the
    // answer can be orphaned.
    parent.reset();
    // The prepared answer is delivered on a later turn of the event loop.
    QCoreApplication::processEvents();
    // A second pass also catches a delivery that was itself posted during the first one.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(ConfirmationDialogTest, RealDialogIsWindowModalAndAnswersOnce)
{
    const struct {
        const char *button;
        // A null button name stands for the Escape key, which has to answer false just as the
        // cancel button does.
        bool answer;
    } cases[] = {{"confirmButton", true}, {"cancelButton", false}, {nullptr, false}};
    for (const auto &c : cases) {
        answers.clear();
        ask();
        // QPointer turns null when the dialog is destroyed; a raw pointer could not be tested for
        // that at the end of the loop.
        QPointer<ConfirmationDialog> dialog = openDialog();
        ASSERT_TRUE(dialog);
        QTRY_VERIFY(dialog->isVisible());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("confirmationTitle"))->text(),
                  deleteRequest.title);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("confirmationText"))->text(),
                  deleteRequest.text);
        auto *const confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"));
        EXPECT_EQ(confirm->text(), QStringLiteral("Delete"));
        EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->text(),
                  QStringLiteral("Cancel"));
        EXPECT_TRUE(answers.isEmpty()) << "nothing answered while it is open";

        if (c.button)
            QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(c.button)),
                              Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_EQ(answers, QList<bool>{c.answer}) << (c.button ? c.button : "Escape");
        // Waiting here also keeps the rounds apart: otherwise openDialog() could find the previous
        // dialog in the next round.
        QTRY_VERIFY(!dialog); // it deletes itself
    }
}

TEST_F(ConfirmationDialogTest, EnterDoesNotConfirm)
{
    ask();
    ConfirmationDialog *const dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Return);
    // Holds both when Enter does nothing (empty list) and when it cancels (a single false).
    EXPECT_NE(answers, QList<bool>{true});
}

} // namespace
