/*
 * Operates the login page with synthetic keys and clicks, then checks what it shows and which
 * calls reach the account service. A test first prepares the backend, preferences or secrets, then
 * calls open(), because the page is built from the fixture's context at that point. Tests that
 * count calls or need a chosen failure use the fake; the others run on the local accounts. Answers
 * arrive through the event loop, so outcomes are waited for with a time limit, while things that
 * must not happen are checked after pending events have run.
 */
#include "features/auth/LoginPage.h"

#include "AuthTestSupport.h"
#include "features/auth/AuthTexts.h"
#include "ui/LanguagePicker.h"
#include "ui/LottieView.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace orvella::features::auth::test {
namespace {

const QString email = QStringLiteral("ann@example.org");
const QString password = QStringLiteral("Horse-Battery-9");

// Adds the page to the fixture but leaves it unbuilt, so each test can still change what the page
// will find when it opens.
class LoginPageTest : public AuthTest {
protected:
    LoginPage &open()
    {
        m_page = std::make_unique<LoginPage>(m_context);
        m_page->resize(800, 900);
        m_page->show();
        // Visibility checks and key events need a window that is really on screen, so the helper
        // waits for it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
        return *m_page;
    }
    void TearDown() override
    {
        // The page works with the service and stores that the base class destroys next, so it has
        // to go first.
        m_page.reset();
        AuthTest::TearDown();
    }

    template <typename T> T *find(const char *name) const
    {
        // Looks up by object name and type together, so renaming a widget in the page makes the
        // tests fail with the name they missed.
        T *widget = m_page->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit *emailField() const { return find<QLineEdit>("emailField"); }
    QLineEdit *passwordField() const { return find<QLineEdit>("passwordField"); }
    QPushButton *loginButton() const { return find<QPushButton>("loginButton"); }
    QPushButton *forgotButton() const { return find<QPushButton>("forgotPasswordButton"); }
    QLabel *label(const char *name) const { return find<QLabel>(name); }
    // What a label shows, or nothing while it is hidden.
    QString shownText(const char *name) const
    {
        const QLabel *l = label(name);
        // isVisible() is also false while a parent is hidden, so this gives an empty text for
        // every label until the page is shown.
        return l->isVisible() ? l->text() : QString();
    }
    void type(const QString &emailText, const QString &passwordText)
    {
        // Clearing first makes a second call replace the text; an empty argument sends no keys and
        // leaves the field empty.
        emailField()->clear();
        passwordField()->clear();
        QTest::keyClicks(emailField(), emailText);
        QTest::keyClicks(passwordField(), passwordText);
    }

    std::unique_ptr<LoginPage> m_page;
};

TEST_F(LoginPageTest, CredentialsAreTrimmedBeforeSigningIn)
{
    createAccount(email, password);
    open();
    // The account was created without the spaces, and they are typed around the email and after
    // the password. The local backend compares the password with the stored one, so the sign-in
    // succeeds only if the page trims both.
    type(QStringLiteral("  ") + email + QStringLiteral(" "), password + QStringLiteral(" "));
    QTest::mouseClick(loginButton(), Qt::LeftButton);
    // If the wait runs out, the page's own error text is printed with the failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return signedIn(); }, 5000)) << qPrintable(shownText("errorLabel"));
    EXPECT_EQ(m_auth->currentUser()->email, email);
}

TEST_F(LoginPageTest, FieldValidationStopsTheSignIn)
{
    useFakeAuth();
    open();
    // An empty expected error means that the label must be hidden, as shownText returns an empty
    // text for it.
    struct Case {
        QString email;
        QString password;
        QString emailError;
        QString passwordError;
    };
    // Blanks count as missing: three spaces ask for an email instead of calling it invalid, and
    // two spaces ask for a password. The invalid addresses lack an @, lack a dot after it, or have
    // two @ signs. Only the field at fault gets a message, and the page is reused, so each case
    // also shows that the messages of the one before are replaced.
    const Case cases[] = {
        {{}, {}, QStringLiteral("Please enter your email"), QStringLiteral("Please enter your password")},
        {QStringLiteral("   "), QStringLiteral("x"), QStringLiteral("Please enter your email"), {}},
        {QStringLiteral("ann"),
         QStringLiteral("x"),
         QStringLiteral("Please enter a valid email address"),
         {}},
        {QStringLiteral("ann@example"),
         QStringLiteral("x"),
         QStringLiteral("Please enter a valid email address"),
         {}},
        {QStringLiteral("a@b@c.org"),
         QStringLiteral("x"),
         QStringLiteral("Please enter a valid email address"),
         {}},
        {email, QStringLiteral("  "), {}, QStringLiteral("Please enter your password")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        type(c.email, c.password);
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        EXPECT_EQ(shownText("emailError"), c.emailError);
        EXPECT_EQ(shownText("passwordError"), c.passwordError);
    }
    // Runs what is still queued, so that a sign-in started late would be counted before the check
    // for zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_fake.signInCalls, 0);

    // Once the form is valid the messages under the fields go and the sign-in starts.
    type(email, password);
    // Return in the password field has to submit the form just as the button does.
    QTest::keyClick(passwordField(), Qt::Key_Return);
    EXPECT_EQ(shownText("emailError"), QString());
    EXPECT_EQ(shownText("passwordError"), QString());
    // The count rises as the call starts and loading ends after the answer, so both together mean
    // one finished sign-in, not one that is still under way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_fake.signInCalls == 1 && !m_page->isLoading(); }, 2000));
}

TEST_F(LoginPageTest, ForgotPasswordChecksTheEmailItselfAndReportsTheOutcome)
{
    useFakeAuth();
    open();
    // The form is empty here. The reset reports through the general error label, not through the
    // labels under the fields.
    QTest::mouseClick(forgotButton(), Qt::LeftButton);
    EXPECT_EQ(shownText("errorLabel"), QStringLiteral("Please enter your email to reset password."));
    EXPECT_EQ(shownText("emailError"), QString()); // no field validation
    EXPECT_EQ(shownText("passwordError"), QString());

    type(QStringLiteral("ann@nowhere"), {});
    QTest::mouseClick(forgotButton(), Qt::LeftButton);
    EXPECT_EQ(shownText("errorLabel"), QStringLiteral("Please enter a valid email address"));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_fake.resetCalls, 0);

    // The space in front is typed on purpose: the success text below must name the trimmed
    // address.
    type(QStringLiteral(" ") + email, {});
    QTest::mouseClick(forgotButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownText("successLabel").isEmpty(); }, 2000));
    EXPECT_EQ(shownText("successLabel"), QStringLiteral("Password reset email sent to ann@example.org."));
    EXPECT_EQ(shownText("errorLabel"), QString());

    // The failure carries a code but an empty message, so the text expected below can only come
    // from the page's handling of the code.
    m_fake.nextFailure = FakeAuthBackend::cloudFailure(QStringLiteral("user-not-found"), {});
    QTest::mouseClick(forgotButton(), Qt::LeftButton);
    // The error label was seen empty just above, so any text in it belongs to this second request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownText("errorLabel").isEmpty(); }, 2000));
    EXPECT_EQ(shownText("errorLabel"),
              QStringLiteral("No user found for that email. Cannot send reset link."));
    EXPECT_EQ(shownText("successLabel"), QString());
    // One request succeeded and one failed; the two attempts with a missing or invalid email never
    // reached the backend.
    EXPECT_EQ(m_fake.resetCalls, 2);
}

TEST_F(LoginPageTest, WhileSigningInNeitherButtonCanBePressed)
{
    useFakeAuth();
    // Has to be set before the click, because the fake decides at the start of a call whether to
    // hold it.
    m_fake.hold = true;
    open();
    type(email, password);
    QTest::mouseClick(loginButton(), Qt::LeftButton);
    // The fake counts before it waits, so from here on the page is in the middle of a sign-in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_fake.signInCalls == 1; }, 2000));

    EXPECT_FALSE(loginButton()->isVisible());
    EXPECT_FALSE(loginButton()->isEnabled());
    EXPECT_TRUE(find<QProgressBar>("loginProgress")->isVisible());
    EXPECT_FALSE(forgotButton()->isEnabled());
    // Both ways of starting another request are tried during the wait: the disabled button, and
    // Return in the password field, which does not go through a button.
    QTest::mouseClick(forgotButton(), Qt::LeftButton);
    QTest::keyClick(passwordField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_fake.signInCalls, 1);
    EXPECT_EQ(m_fake.resetCalls, 0);

    // Set before release(), since the held call picks up its failure as soon as it goes on.
    m_fake.nextFailure = FakeAuthBackend::cloudFailure(QStringLiteral("wrong-password"), {});
    m_fake.release();
    // The button coming back marks the end of the sign-in, so the error and the controls are
    // checked after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loginButton()->isVisible(); }, 2000));
    EXPECT_EQ(shownText("errorLabel"), QStringLiteral("Wrong password provided for that user."));
    EXPECT_TRUE(label("errorLabel")->styleSheet().contains(QStringLiteral("bold")));
    EXPECT_FALSE(find<QProgressBar>("loginProgress")->isVisible());
    EXPECT_TRUE(forgotButton()->isEnabled());
    EXPECT_EQ(emailField()->text(), email); // the fields keep what was typed
    EXPECT_EQ(passwordField()->text(), password);
}

TEST_F(LoginPageTest, RememberedCredentialsFillTheForm)
{
    // The email goes into the preferences and the password into the secure store, both before
    // open(), since the page reads them as it starts.
    m_preferences.setValue(core::preferenceKey::rememberMe, true);
    m_preferences.setValue(core::preferenceKey::rememberedEmail, email);
    m_secure.secrets.insert(core::secureKey::rememberedPassword, password);
    open();
    // Filling happens some time after opening. Only the email is waited for, so the password and
    // the check box must be filled in the same go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return emailField()->text() == email; }, 2000));
    EXPECT_EQ(passwordField()->text(), password);
    EXPECT_TRUE(find<QCheckBox>("rememberMeBox")->isChecked());
    EXPECT_EQ(passwordField()->echoMode(), QLineEdit::Password);
}

TEST_F(LoginPageTest, NothingIsFilledWhenRememberMeIsOff)
{
    // Both values are stored all the same, so the switch alone has to keep the form empty.
    m_preferences.setValue(core::preferenceKey::rememberMe, false);
    m_preferences.setValue(core::preferenceKey::rememberedEmail, email);
    m_secure.secrets.insert(core::secureKey::rememberedPassword, password);
    open();
    // There is no event to wait for when nothing should happen, so the page gets a fixed time in
    // which it could have filled the fields.
    QTest::qWait(100);
    EXPECT_TRUE(emailField()->text().isEmpty());
    EXPECT_TRUE(passwordField()->text().isEmpty());
    EXPECT_FALSE(find<QCheckBox>("rememberMeBox")->isChecked());
}

TEST_F(LoginPageTest, LanguageSwitchRedrawsTextsAndKeepsTheFields)
{
    useFakeAuth();
    open();
    // An invalid address, so that a validation message is on screen when the language changes.
    type(QStringLiteral("not-an-email"), QStringLiteral("abc"));
    QTest::mouseClick(loginButton(), Qt::LeftButton);
    EXPECT_EQ(shownText("emailError"), QStringLiteral("Please enter a valid email address"));
    EXPECT_EQ(loginButton()->text(), QStringLiteral("LOGIN"));

    auto *picker = find<ui::LanguagePicker>("languagePicker");
    EXPECT_EQ(picker->currentText(), QStringLiteral("English"));
    // column picks one language out of a LocalizedText, so the same checks serve every step.
    struct Step {
        QString code;
        QString pickerText;
        const char *(*column)(const core::LocalizedText &);
    };
    // The order must follow the picker's list: each Down moves one entry on from where the last
    // step stopped, from English to ar and then to ku.
    const Step steps[] = {
        {QStringLiteral("ar"), QStringLiteral("العربية"), [](const core::LocalizedText &t) { return t.ar; }},
        {QStringLiteral("ku"), QStringLiteral("کوردی"), [](const core::LocalizedText &t) { return t.ku; }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.code.toStdString());
        QTest::keyClick(picker, Qt::Key_Down); // the next entry, as the user picks it
        EXPECT_EQ(m_locale->locale(), step.code);
        EXPECT_EQ(picker->currentText(), step.pickerText);
        // The texts are compared with the table the page draws from, so rewording a translation
        // does not break this test.
        const auto in = [&](const core::LocalizedText &t) { return QString::fromUtf8(step.column(t)); };
        EXPECT_EQ(find<QCheckBox>("rememberMeBox")->text(), in(texts::rememberMe));
        EXPECT_EQ(forgotButton()->text(), in(texts::forgotPassword));
        EXPECT_EQ(loginButton()->text(), in(texts::login));
        // The message that is already showing must be translated, not cleared, and without another
        // click on the login button.
        EXPECT_EQ(shownText("emailError"), in(texts::enterValidEmail));
        EXPECT_EQ(emailField()->text(), QStringLiteral("not-an-email"));
        EXPECT_EQ(passwordField()->text(), QStringLiteral("abc"));
    }
    // A change made elsewhere shows in the picker too.
    m_locale->setLocale(QStringLiteral("en"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("English"));
    EXPECT_EQ(find<QCheckBox>("rememberMeBox")->text(), QStringLiteral("Remember Me"));
}

TEST_F(LoginPageTest, EyeTogglesThePasswordsVisibility)
{
    open();
    // The toggle is an action and not a button, so it is triggered directly instead of being
    // clicked.
    auto *toggle = find<QAction>("obscureToggle");
    EXPECT_EQ(passwordField()->echoMode(), QLineEdit::Password);
    toggle->trigger();
    EXPECT_EQ(passwordField()->echoMode(), QLineEdit::Normal);
    toggle->trigger();
    EXPECT_EQ(passwordField()->echoMode(), QLineEdit::Password);
}

TEST_F(LoginPageTest, AnimationPlaysItsOwnAssetWhileShown)
{
    open();
    auto *animation = find<ui::LottieView>("loginAnimation");
    ASSERT_TRUE(animation->isValid());
    EXPECT_EQ(animation->height(), 250);
    EXPECT_GE(animation->frameCount(), 60); // a loop of two to three seconds
    // Frames divided by frames per second gives seconds: 90 frames at 30 per second make 3.0,
    // which still passes.
    EXPECT_LE(animation->frameCount() / animation->frameRate(), 3.0);

    // Counts the pixels that are not fully transparent, which tells a drawn frame from an empty
    // one.
    const auto paintedPixels = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        return count;
    };
    const QImage first = animation->renderFrame(0, 250);
    // Taken half-way because the last frame of a loop may look just like the first.
    const QImage middle = animation->renderFrame(animation->frameCount() / 2, 250);
    EXPECT_EQ(first.height(), 250);
    // More than a tenth must be painted: for a 250 by 250 image that is over 6250 of 62500 pixels.
    EXPECT_GT(paintedPixels(first), first.width() * first.height() / 10);
    EXPECT_NE(first, middle); // it moves

    EXPECT_TRUE(animation->isPlaying());
    const int frameBefore = animation->currentFrame();
    // Any other frame number will do, so a jump back to the start of the loop counts as playing
    // too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return animation->currentFrame() != frameBefore; }, 1000));
    m_page->hide();
    // Checked with no wait in between, so hiding the page has to stop the playback at once.
    EXPECT_FALSE(animation->isPlaying());
}

TEST_F(LoginPageTest, ColumnFadesInAndThenDropsItsEffect)
{
    open();
    auto *column = find<QWidget>("loginColumn");
    // Read straight after open(), so the fade must outlast the wait for the window to appear.
    EXPECT_NE(column->graphicsEffect(), nullptr);
    EXPECT_EQ(column->width(), 400); // as wide as it may be on an 800-pixel page
    // A null effect is the sign that the fade is over and the column is painted directly again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return column->graphicsEffect() == nullptr; }, 3000));
}

} // namespace
} // namespace orvella::features::auth::test
