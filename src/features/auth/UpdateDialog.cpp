#include "UpdateDialog.h"

#include "core/log/Log.h"
#include "features/AppContext.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvella::features::auth {

// The update notice is the same English text in every language: it is shown from the splash page
// before the user has reached any translated page, and the store page it leads to is English too.
UpdateDialog::UpdateDialog(VersionStatus status, QString storeUrl,
                           std::function<bool(const QString &)> openUrl, QWidget *parent)
    : QDialog(parent), m_forced(status == VersionStatus::forceUpdate), m_storeUrl(std::move(storeUrl)),
      m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("updateDialog"));
    setWindowTitle(QStringLiteral("Update Available"));
    if (m_forced)
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *text = new QLabel(
        m_forced ? QStringLiteral("A critical update is required to continue using the app.")
                 : QStringLiteral("A new version is available with new features and improvements."),
        this);
    text->setObjectName(QStringLiteral("updateMessage"));
    text->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    if (!m_forced) {
        auto *later = new QPushButton(QStringLiteral("Later"), this);
        later->setObjectName(QStringLiteral("laterButton"));
        later->setAutoDefault(false);
        connect(later, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(later);
    }
    auto *update = new QPushButton(QStringLiteral("Update Now"), this);
    update->setObjectName(QStringLiteral("updateNowButton"));
    update->setDefault(true);
    connect(update, &QPushButton::clicked, this, &UpdateDialog::updateNow);
    buttons->addWidget(update);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addSpacing(12);
    layout->addLayout(buttons);
}

void UpdateDialog::reject()
{
    if (!m_forced)
        QDialog::reject();
}

void UpdateDialog::closeEvent(QCloseEvent *event)
{
    // Only the window system's close request (title bar, Alt+F4) is refused: the application
    // quitting still closes the dialog.
    if (m_forced && event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void UpdateDialog::updateNow()
{
    if (m_storeUrl.isEmpty() || !m_openUrl || !m_openUrl(m_storeUrl))
        core::log::line(QStringLiteral("UpdateDialog: Could not open the store page: ") + m_storeUrl);
}

UpdateDialog *showUpdateDialog(VersionStatus status, const AppContext &context, QWidget *parent)
{
    if (status == VersionStatus::upToDate)
        return nullptr;
    auto *dialog = new UpdateDialog(status, context.settings.storeUrl, context.openUrl, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
    return dialog;
}

} // namespace orvella::features::auth
