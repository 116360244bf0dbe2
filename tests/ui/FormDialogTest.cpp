/*
 * Drives a form dialog with one validated text field and a primary button whose action is a
 * coroutine. The fixture supplies that action, saveName(), and steers it with two flags: hold
 * keeps it suspended, fail makes it throw. A submit passes validation first, then runs the action,
 * and the dialog closes when the action returns Close. The tests count runs and saved names to
 * tell refused submits from real ones, and exceptions from the action are collected through the
 * process-wide failure handler.
 */
#include "ui/FormDialog.h"

#include "core/async/Detached.h"
#include "core/device/InMemoryPreferenceStore.h"
#include "core/l10n/LocaleProvider.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace orvella;
using namespace orvella::ui;
using namespace std::chrono_literals;

namespace {

const core::LocalizedText title{"test.title", "ناو", "Name", "الاسم"};
const core::LocalizedText hint{"test.hint", "ناو بنووسە", "Enter a name", "أدخل اسمًا"};
// The validator returns the address of this object, so it needs to live longer than the dialog;
// namespace scope ensures that.
const core::LocalizedText required{"test.required", "پێویستە", "Required", "مطلوب"};
const core::LocalizedText cancel{"test.cancel", "هەڵوەشاندنەوە", "Cancel", "إلغاء"};
const core::LocalizedText save{"test.save", "پاشەکەوتکردن", "Save", "حفظ"};

class FormDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler captures the fixture and is installed globally, so teardown has to replace
        // it before the fixture is destroyed.
        core::async::setFailureHandler([this](std::exception_ptr error, const QString &) {
            failures.append(core::async::describe(error));
        });
        parent = std::make_unique<QWidget>();
        parent->resize(600, 400);
        parent->show();
        dialog = new FormDialog(locale, parent.get());
        dialog->setTitle(title);
        // The validator returns null for valid text and otherwise a pointer to the message to
        // show. Text is trimmed first, so blanks alone count as empty.
        field = dialog->addTextField("nameField", nullptr, &hint, [](const QString &text) {
            return text.trimmed().isEmpty() ? &required : nullptr;
        });
        dialog->addCancelButton(cancel);
        // The action is a coroutine of the fixture, which outlives the dialog.
        dialog->setPrimaryButton("saveButton", save, [this] { return saveName(field->text()); });
        dialog->open();
    }

    void TearDown() override
    {
        // Deletes the dialog as a child of the parent, while the failure handler and the locale it
        // was built with still exist.
        parent.reset();
        core::async::setFailureHandler({});
    }

    // The name is taken by value so that the coroutine frame owns it across a suspension.
    QCoro::Task<FormDialog::Outcome> saveName(QString name)
    {
        ++runs;
        // Polls every 5 ms until the test lowers the flag. When hold is false from the start, the
        // coroutine never suspends and runs straight to Close.
        while (hold) {
            auto pause = QCoro::sleepFor(5ms);
            co_await std::move(pause);
        }
        // Throwing before the append means a failed run raises runs but leaves saved untouched.
        if (fail)
            throw std::runtime_error("The store is unavailable.");
        saved.append(name);
        co_return FormDialog::Outcome::Close;
    }

    void clickSave() { QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton); }

    core::InMemoryPreferenceStore preferences;
    core::LocaleProvider locale{preferences};
    std::unique_ptr<QWidget> parent;
    FormDialog *dialog = nullptr;
    QLineEdit *field = nullptr;
    int runs = 0;
    bool hold = false;
    bool fail = false;
    QStringList saved;
    QStringList failures;
};

TEST_F(FormDialogTest, ADoubleClickRunsTheActionOnceAndNothingClosesItMeanwhile)
{
    field->setText(QStringLiteral("Grade 1"));
    hold = true;
    clickSave();
    clickSave();
    // submit() does not go through the button, so disabling the button alone would not stop this
    // third attempt.
    dialog->submit();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->primaryButton()->isEnabled());
    EXPECT_TRUE(field->isReadOnly());
    dialog->reject(); // Escape while the write runs
    EXPECT_TRUE(dialog->isVisible());

    hold = false;
    // qWaitFor runs the event loop, which the sleeping coroutine needs in order to wake and see
    // that hold is false.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 3000));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(saved, QStringList{QStringLiteral("Grade 1")});
}

TEST_F(FormDialogTest, AnActionThatClosesAtOnceIsNotRunAgainByLaterClicks)
{
    // An action that hands its write on and answers Close without waiting: clicks that still reach
    // the closing dialog must not start it again.
    field->setText(QStringLiteral("Grade 1"));
    clickSave();
    clickSave();
    dialog->submit();
    // Turns the event loop so that a second run that was merely queued would be counted too.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(saved, QStringList{QStringLiteral("Grade 1")});
}

TEST_F(FormDialogTest, AnInvalidFieldOrAFailedActionLeavesTheDialogUsable)
{
    field->setText(QStringLiteral("  "));
    clickSave();
    EXPECT_EQ(runs, 0);
    // The error label's object name is the field's name followed by "Error".
    auto *error = dialog->findChild<QLabel *>(QStringLiteral("nameFieldError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Required"));

    field->setText(QStringLiteral("Grade 1"));
    fail = true;
    clickSave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 3000));
    EXPECT_EQ(failures, QStringList{QStringLiteral("The store is unavailable.")}); // reaches the crash hooks
    EXPECT_FALSE(error->isVisible());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->primaryButton()->isEnabled());
    EXPECT_FALSE(field->isReadOnly());

    fail = false;
    clickSave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 3000));
    // The blank submit never reached the action, so the two runs are the failed one and the
    // successful one.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(saved, QStringList{QStringLiteral("Grade 1")});
}

} // namespace
