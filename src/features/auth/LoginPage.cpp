/*
 * Builds the sign-in form and runs its three asynchronous jobs: signing in, sending a reset e-mail
 * and filling in remembered credentials. build() creates the widgets once, without texts; the
 * handlers then change the state fields and call redraw(), which writes that state to the widgets.
 * Signing in and resetting share m_loading, so one of them runs at a time. The page may be
 * destroyed while a job waits for the service, so each job checks a guard after its wait before it
 * touches a member.
 */
#include "LoginPage.h"

#include "AuthService.h"
#include "AuthTexts.h"
#include "EntranceEffect.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "features/AppContext.h"
#include "ui/Icons.h"
#include "ui/LanguagePicker.h"
#include "ui/LottieView.h"
#include "ui/MessageBar.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QAction>
#include <QCheckBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <chrono>

// The animation is a resource of this static library: its initialiser must be called by name, from
// the global namespace.
static void initAuthResources()
{
    Q_INIT_RESOURCE(auth_resources);
}

namespace orvella::features::auth {

namespace {

constexpr int columnMaximumWidth = 400;
constexpr int sideMargin = 24;
constexpr int animationHeight = 250;
constexpr int entranceMilliseconds = 800;
constexpr std::chrono::seconds passwordNoticeTime{6};

const QString animationPath = QStringLiteral(":/animations/login_animation.json");

// The label starts without text; redraw() gives it its wording and shows it only while there is an
// error.
QLabel *fieldErrorLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(ui::Theme::error.name()));
    return label;
}

// Used for the page-wide error and success lines. The text can be selected with the mouse, so that
// a user can copy an error's description.
QLabel *messageLabel(const QString &name, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour.name()));
    return label;
}

} // namespace

LoginPage::LoginPage(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    // Must run before build(), which opens the animation by its resource path.
    initAuthResources();
    setObjectName(QStringLiteral("loginPage"));
    // Comes before the binder and the entrance, since redraw() and startEntrance() use the widgets
    // created here without testing them for null.
    build();
    // The page draws its texts from state; the binder draws them again on every language change.
    (new ui::TextBinder(*m_context.localeProvider, this))->onChange([this] { redraw(); });
    startEntrance();
    // The constructor does not wait for the result, so the remembered values may reach the fields
    // when the page is already on screen.
    core::async::startDetached(loadRemembered(), QStringLiteral("LoginPage"));
}

bool LoginPage::looksLikeEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    return pattern.match(email).hasMatch();
}

// Creates, places and connects the widgets. Texts and visibility are left to redraw(), so a new
// label needs a line there as well. Parents own the widgets, and the member pointers are only for
// reaching them later.
void LoginPage::build()
{
    auto *scroll = new QScrollArea(this);
    // Lets the canvas fill the viewport; without it the canvas would keep its own size and the
    // stretches below would have no spare room to centre the column with.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *canvas = new QWidget(scroll);
    canvas->setObjectName(QStringLiteral("loginCanvas"));
    scroll->setWidget(canvas);
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(scroll);

    m_column = new QWidget(canvas);
    m_column->setObjectName(QStringLiteral("loginColumn"));
    m_column->setMaximumWidth(columnMaximumWidth);
    // Expanding, so that the centred column takes all the width it may, up to its maximum.
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *centred = new QHBoxLayout;
    centred->addStretch();
    // In a viewport 600 wide the side margins leave 552: the column takes its 400 and the
    // stretches share the rest. In a narrower one the column shrinks with it.
    centred->addWidget(m_column, 1);
    centred->addStretch();
    auto *canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(sideMargin, 0, sideMargin, 0);
    // The stretches above and below centre the column in a tall window. In a low one they shrink
    // to nothing and the scroll area takes over.
    canvasLayout->addStretch();
    canvasLayout->addLayout(centred);
    canvasLayout->addStretch();

    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 16, 0, 16);
    // Gaps are put in one by one with addSpacing(), so the layout adds none of its own.
    column->setSpacing(0);

    m_languagePicker = new ui::LanguagePicker(*m_context.localeProvider, m_column);
    m_languagePicker->setObjectName(QStringLiteral("languagePicker"));
    column->addWidget(m_languagePicker, 0, Qt::AlignTrailing); // mirrored to the left in right-to-left

    auto *animation = new ui::LottieView(animationPath, m_column);
    animation->setObjectName(QStringLiteral("loginAnimation"));
    animation->setFixedHeight(animationHeight);
    column->addWidget(animation);

    m_titleLabel = new QLabel(m_column);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(QStringLiteral("font-size: 30px; font-weight: bold; color: #2E7D32;"));
    column->addWidget(m_titleLabel);
    column->addSpacing(8);
    m_subtitleLabel = new QLabel(m_column);
    m_subtitleLabel->setObjectName(QStringLiteral("subtitleLabel"));
    m_subtitleLabel->setAlignment(Qt::AlignCenter);
    m_subtitleLabel->setStyleSheet(
        QStringLiteral("font-size: 20px; color: %1;").arg(ui::Theme::onSurfaceVariant.name()));
    column->addWidget(m_subtitleLabel);
    column->addSpacing(24);

    const QColor iconColour = ui::Theme::onSurfaceVariant;
    m_emailLabel = new QLabel(m_column);
    m_emailField = new QLineEdit(m_column);
    m_emailField->setObjectName(QStringLiteral("emailField"));
    // These hints guide on-screen keyboards and do not filter what is typed, so looksLikeEmail()
    // is still needed.
    m_emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_emailField->addAction(ui::Icons::icon(ui::IconName::Mail, iconColour), QLineEdit::LeadingPosition);
    m_emailLabel->setBuddy(m_emailField);
    // A hidden label takes no room, so the fields below move down only while an error is shown.
    m_emailErrorLabel = fieldErrorLabel(QStringLiteral("emailError"), m_column);
    column->addWidget(m_emailLabel);
    column->addSpacing(4);
    column->addWidget(m_emailField);
    column->addWidget(m_emailErrorLabel);
    column->addSpacing(16);

    m_passwordLabel = new QLabel(m_column);
    m_passwordField = new QLineEdit(m_column);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->addAction(ui::Icons::icon(ui::IconName::Lock, iconColour), QLineEdit::LeadingPosition);
    // Made without an icon, because redraw() picks it, and the tooltip, from m_obscurePassword.
    m_obscureToggle = m_passwordField->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_obscureToggle->setObjectName(QStringLiteral("obscureToggle"));
    m_passwordLabel->setBuddy(m_passwordField);
    m_passwordErrorLabel = fieldErrorLabel(QStringLiteral("passwordError"), m_column);
    column->addWidget(m_passwordLabel);
    column->addSpacing(4);
    column->addWidget(m_passwordField);
    column->addWidget(m_passwordErrorLabel);
    column->addSpacing(8);

    auto *optionsRow = new QHBoxLayout;
    m_rememberMeBox = new QCheckBox(m_column);
    m_rememberMeBox->setObjectName(QStringLiteral("rememberMeBox"));
    m_forgotPasswordButton = new QPushButton(m_column);
    m_forgotPasswordButton->setObjectName(QStringLiteral("forgotPasswordButton"));
    m_forgotPasswordButton->setProperty("variant", QStringLiteral("text"));
    // In a dialog an auto-default button can answer the Return key, which here is meant for
    // signing in.
    m_forgotPasswordButton->setAutoDefault(false);
    optionsRow->addWidget(m_rememberMeBox);
    optionsRow->addStretch();
    optionsRow->addWidget(m_forgotPasswordButton);
    column->addLayout(optionsRow);
    column->addSpacing(12);

    m_errorLabel = messageLabel(QStringLiteral("errorLabel"), ui::Theme::error, m_column);
    m_successLabel = messageLabel(QStringLiteral("successLabel"), ui::Theme::success, m_column);
    column->addWidget(m_errorLabel);
    column->addWidget(m_successLabel);
    column->addSpacing(12);

    m_loginButton = new QPushButton(m_column);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setProperty("variant", QStringLiteral("primary"));
    m_loginButton->setMinimumHeight(44);
    m_loginProgress = new QProgressBar(m_column);
    m_loginProgress->setObjectName(QStringLiteral("loginProgress"));
    m_loginProgress->setRange(0, 0); // busy: nothing to count
    m_loginProgress->setTextVisible(false);
    m_loginProgress->setFixedWidth(120);
    column->addWidget(m_loginButton);
    column->addWidget(m_loginProgress, 0, Qt::AlignHCenter);

    // The button and the Return key in either field lead to the same handler, so its checks hold
    // for all three.
    connect(m_loginButton, &QPushButton::clicked, this, &LoginPage::onLogin);
    connect(m_emailField, &QLineEdit::returnPressed, this, &LoginPage::onLogin);
    connect(m_passwordField, &QLineEdit::returnPressed, this, &LoginPage::onLogin);
    connect(m_forgotPasswordButton, &QPushButton::clicked, this, &LoginPage::onForgotPassword);
    connect(m_obscureToggle, &QAction::triggered, this, [this] {
        m_obscurePassword = !m_obscurePassword;
        redraw();
    });
}

QString LoginPage::localized(const core::LocalizedText &text) const
{
    return m_context.localeProvider->text(text);
}

QString LoginPage::render(const Message &message) const
{
    if (!message.text)
        return message.detail;
    const QString text = localized(*message.text);
    // A null argument means that the text has no %1; calling arg() on such a text would log a
    // warning. The detail is added after the replacement, so a "%1" inside it stays as it is.
    return (message.argument.isNull() ? text : text.arg(message.argument)) + message.detail;
}

// Brings the widgets in line with the state fields, so change the fields first and then call this.
// What the user typed and the "Remember Me" tick are not touched.
void LoginPage::redraw()
{
    const core::AppLocalizations localizations = m_context.localeProvider->localizations();
    // The product's name is the same in every language.
    m_titleLabel->setText(QStringLiteral("Orvella"));
    m_subtitleLabel->setText(localized(texts::login));
    m_emailLabel->setText(localized(texts::email));
    m_passwordLabel->setText(localized(texts::password));
    m_rememberMeBox->setText(localized(texts::rememberMe));
    m_forgotPasswordButton->setText(localized(texts::forgotPassword));
    // Upper case follows the rules of the current locale. Arabic script has no case, so only the
    // English wording changes.
    m_loginButton->setText(localizations.formattingLocale().toUpper(localized(texts::login)));

    // The error is kept as a pointer to its text, not as a worded string, so it follows a language
    // change; null means no error.
    m_emailErrorLabel->setText(m_emailError ? localized(*m_emailError) : QString());
    m_emailErrorLabel->setVisible(m_emailError != nullptr);
    m_passwordErrorLabel->setText(m_passwordError ? localized(*m_passwordError) : QString());
    m_passwordErrorLabel->setVisible(m_passwordError != nullptr);

    m_passwordField->setEchoMode(m_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    m_obscureToggle->setIcon(ui::Icons::icon(m_obscurePassword ? ui::IconName::Eye : ui::IconName::EyeOff,
                                             ui::Theme::onSurfaceVariant));
    m_obscureToggle->setToolTip(localized(m_obscurePassword ? texts::showPassword : texts::hidePassword));

    // A detail is already worded and keeps the language it was made in; only the page's own part
    // of the message is worded anew.
    m_errorLabel->setText(render(m_error));
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_successLabel->setText(render(m_success));
    m_successLabel->setVisible(!m_success.isEmpty());

    m_forgotPasswordButton->setEnabled(!m_loading);
    m_loginButton->setEnabled(!m_loading);
    // The button and the busy bar take turns: exactly one of them is set visible.
    m_loginButton->setVisible(!m_loading);
    m_loginProgress->setVisible(m_loading);
}

void LoginPage::startEntrance()
{
    auto *effect = new EntranceEffect(m_column);
    effect->setStartOffset(0.2);
    // The column takes ownership of the effect, so removing it later also deletes it. m_entrance
    // is a QPointer and turns null at that moment.
    m_column->setGraphicsEffect(effect);
    m_entrance = effect;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(entranceMilliseconds);
    // Fast at first, then slowing: halfway, at 400 ms, the progress is already 0.875. A column 600
    // high starts 120 lower and is then only 15 away from its place.
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_entrance)
            m_entrance->setProgress(value.toReal());
    });
    // Once in place the effect goes, so nothing is drawn away from where it takes input.
    connect(animation, &QVariantAnimation::finished, this, [this] { m_column->setGraphicsEffect(nullptr); });
    // Started after the connections are made, so that no value is missed. The animation deletes
    // itself when it ends.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Checks both fields before answering, so that both errors can show at once. They stay until the
// next sign-in attempt, as nothing else resets them.
bool LoginPage::validateForm()
{
    const QString email = m_emailField->text().trimmed();
    m_emailError = email.isEmpty()          ? &texts::enterEmail
                   : !looksLikeEmail(email) ? &texts::enterValidEmail
                                            : nullptr;
    m_passwordError = m_passwordField->text().trimmed().isEmpty() ? &texts::enterPassword : nullptr;
    redraw();
    return !m_emailError && !m_passwordError;
}

void LoginPage::onLogin()
{
    // The fields stay enabled during a job, so Return can still arrive here; without the first
    // test a second sign-in would start. Testing m_loading first also leaves the field errors
    // alone in that case.
    if (m_loading || !validateForm())
        return;
    core::async::startDetached(login(m_emailField->text().trimmed(), m_passwordField->text().trimmed(),
                                     m_rememberMeBox->isChecked()),
                               QStringLiteral("LoginPage"));
}

// The parameters are taken by value, so they live in the coroutine itself; references could dangle
// once onLogin() has returned.
QCoro::Task<> LoginPage::login(QString email, QString password, bool rememberMe)
{
    const core::async::Guard guard(this);
    m_loading = true;
    m_error = {};
    m_success = {};
    redraw();
    // The service and locale pointers are copied now because m_context belongs to the page and
    // cannot be read once the page is gone.
    AuthService *const service = m_context.authService;
    const core::async::Guard serviceAlive(service);
    core::LocaleProvider *const locale = m_context.localeProvider;
    // A successful sign-in replaces this page before the answer comes; the window stays.
    const QPointer<QWidget> window(this->window());
    Message outcome;
    try {
        auto signingIn = service->signIn(std::move(email), std::move(password), rememberMe);
        const QString message = co_await std::move(signingIn);
        outcome.detail = message;
    } catch (...) {
        // The service returns its failures as text, so this is for an exception that still gets
        // through. The description is taken here because current_exception() needs the running
        // handler.
        outcome = {
            &texts::unexpectedErrorWithDetail, core::failureText(std::current_exception(), *locale), {}};
    }
    // Stands before the guard check because a successful sign-in may already have removed the
    // page. The notice is asked for last, since asking uses it up: without a window to show it in,
    // it is left untaken.
    if (window && serviceAlive && service->takePasswordNotRememberedNotice())
        ui::showMessage(window, locale->text(texts::passwordNotRemembered), ui::MessageKind::Information,
                        passwordNoticeTime);
    if (!guard)
        co_return;
    // An empty outcome means success, and m_error was already cleared at the start.
    if (!outcome.isEmpty())
        m_error = outcome;
    m_loading = false;
    redraw();
}

void LoginPage::onForgotPassword()
{
    if (m_loading)
        return;
    const QString email = m_emailField->text().trimmed();
    // Only the e-mail matters here, so validateForm(), which also demands a password, is not used.
    if (email.isEmpty() || !looksLikeEmail(email)) {
        m_error = {email.isEmpty() ? &texts::enterEmailToReset : &texts::enterValidEmail, {}, {}};
        m_success = {};
        redraw();
        return;
    }
    core::async::startDetached(sendReset(email), QStringLiteral("LoginPage"));
}

QCoro::Task<> LoginPage::sendReset(QString email)
{
    const core::async::Guard guard(this);
    m_loading = true;
    m_error = {};
    m_success = {};
    redraw();
    AuthService *const service = m_context.authService;
    // The address is copied, not moved, because the success message needs it after the wait.
    auto sending = service->sendPasswordReset(email);
    const QString failure = co_await std::move(sending);
    if (!guard)
        co_return;
    // An empty answer means success. The address is kept as the message's argument, so the
    // sentence can be worded again in another language.
    if (failure.isEmpty())
        m_success = {&texts::resetEmailSentTo, {}, email};
    else
        m_error = {nullptr, failure, {}};
    m_loading = false;
    redraw();
}

QCoro::Task<> LoginPage::loadRemembered()
{
    const core::async::Guard guard(this);
    AuthService *const service = m_context.authService;
    auto reading = service->readRememberedCredentials();
    const RememberedCredentials remembered = co_await std::move(reading);
    // Without a stored "Remember Me" the form stays as it is.
    if (!guard || !remembered.rememberMe)
        co_return;
    // No redraw() is needed, as these three widgets hold their own state. If the password comes
    // back empty, the user has to type it before validateForm() lets the sign-in through.
    m_rememberMeBox->setChecked(true);
    m_emailField->setText(remembered.email);
    m_passwordField->setText(remembered.password);
}

} // namespace orvella::features::auth
