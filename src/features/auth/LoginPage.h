#pragma once

#include "core/l10n/LocalizedText.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace orvella::ui {
class LanguagePicker;
}

namespace orvella::features {
struct AppContext;
}

namespace orvella::features::auth {

class EntranceEffect;

// E-mail and password sign-in, "Remember Me" and the password-reset e-mail. It does not navigate:
// after a sign-in the AuthGate replaces it.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    // `context` must outlive the page.
    explicit LoginPage(AppContext &context, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }

    // The e-mail pattern of the form and of "Forgot Password?".
    static bool looksLikeEmail(const QString &email);

private:
    // A text of this page in the current language, or one that came back already worded.
    struct Message {
        const core::LocalizedText *text = nullptr;
        QString detail;   // after the text, or the whole message without one
        QString argument; // in place of the text's %1
        bool isEmpty() const { return !text && detail.isEmpty(); }
    };

    void build();
    void redraw();
    QString render(const Message &message) const;
    QString localized(const core::LocalizedText &text) const;
    bool validateForm();
    void startEntrance();
    void onLogin();
    void onForgotPassword();
    QCoro::Task<> login(QString email, QString password, bool rememberMe);
    QCoro::Task<> sendReset(QString email);
    QCoro::Task<> loadRemembered();

    AppContext &m_context;

    // View state
    bool m_loading = false;
    bool m_obscurePassword = true;
    Message m_error;
    Message m_success;
    const core::LocalizedText *m_emailError = nullptr;
    const core::LocalizedText *m_passwordError = nullptr;

    QWidget *m_column = nullptr;
    ui::LanguagePicker *m_languagePicker = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_subtitleLabel = nullptr;
    QLabel *m_emailLabel = nullptr;
    QLineEdit *m_emailField = nullptr;
    QLabel *m_emailErrorLabel = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QAction *m_obscureToggle = nullptr;
    QLabel *m_passwordErrorLabel = nullptr;
    QCheckBox *m_rememberMeBox = nullptr;
    QPushButton *m_forgotPasswordButton = nullptr;
    QLabel *m_errorLabel = nullptr;
    QLabel *m_successLabel = nullptr;
    QPushButton *m_loginButton = nullptr;
    QProgressBar *m_loginProgress = nullptr;
    QPointer<EntranceEffect> m_entrance;
};

} // namespace orvella::features::auth
