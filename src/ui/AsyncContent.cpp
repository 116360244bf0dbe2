/*
 * Switches a stack between a loading view, a message label, an error icon and the caller's
 * content. Each show method records the state first and then selects the page, so the state is
 * right even when there is no content to show yet. Empty and error texts share one label, so each
 * of them sets the text, the selection flags and the colour role anew.
 */
#include "AsyncContent.h"

#include "Icons.h"
#include "ProgressRing.h"
#include "Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvella::ui {

AsyncContent::AsyncContent(QWidget *parent)
    : QStackedWidget(parent), m_loadingView(new QWidget(this)), m_ring(new ProgressRing(m_loadingView)),
      m_loadingText(new QLabel(m_loadingView)), m_message(new QLabel(this)), m_errorIcon(new QLabel(this))
{
    m_loadingText->setObjectName(QStringLiteral("asyncLoadingText"));
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_loadingText->setWordWrap(true);
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    loadingLayout->addStretch();
    loadingLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    loadingLayout->addWidget(m_loadingText);
    loadingLayout->addStretch();
    m_message->setObjectName(QStringLiteral("asyncMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setContentsMargins(16, 16, 16, 16);
    m_errorIcon->setObjectName(QStringLiteral("asyncErrorIcon"));
    m_errorIcon->setPixmap(Icons::icon(IconName::Error, Theme::error).pixmap(28, 28));
    m_errorIcon->setAlignment(Qt::AlignCenter);
    addWidget(m_loadingView);
    addWidget(m_message);
    addWidget(m_errorIcon);
    showLoading();
}

void AsyncContent::setContent(QWidget *content)
{
    if (m_content) {
        removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    addWidget(content);
    // Content that arrives after showContent() appears at once; in other states it waits behind
    // the current page.
    if (m_state == State::Content)
        setCurrentWidget(content);
}

void AsyncContent::setLoadingView(QWidget *view)
{
    // Must be read before removeWidget(), which makes the stack move to another page.
    const bool shown = currentWidget() == m_loadingView;
    removeWidget(m_loadingView);
    m_loadingView->deleteLater();
    m_loadingView = view;
    // The ring and the loading text are children of the old view and go with it. A null ring marks
    // both as gone, and the other methods test it before touching either.
    m_ring = nullptr;
    insertWidget(0, view);
    if (shown)
        setCurrentWidget(view);
}

void AsyncContent::setCompact(bool compact)
{
    m_compact = compact;
    // Leaving compact mode fixes the ring at its size hint again.
    if (m_ring)
        m_ring->setFixedSize(compact ? QSize(28, 28) : m_ring->sizeHint());
}

void AsyncContent::showLoading(const QString &text)
{
    m_state = State::Loading;
    if (m_ring) {
        m_ring->setVisible(text.isEmpty());
        m_loadingText->setVisible(!text.isEmpty());
        m_loadingText->setText(text);
    }
    setCurrentWidget(m_loadingView);
}

void AsyncContent::showEmpty(const QString &text)
{
    m_state = State::Empty;
    m_message->setText(text);
    m_message->setTextInteractionFlags(Qt::NoTextInteraction);
    Theme::setTextRole(m_message, "muted");
    setCurrentWidget(m_message);
}

void AsyncContent::showError(const QString &text, bool selectable)
{
    m_state = State::Error;
    m_errorText = text;
    // Read at the time of the error: a later setCompact() does not convert an error already shown.
    if (m_compact) {
        m_errorIcon->setToolTip(text);
        setCurrentWidget(m_errorIcon);
        return;
    }
    m_message->setText(text);
    m_message->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                  : Qt::NoTextInteraction);
    Theme::setTextRole(m_message, "error");
    setCurrentWidget(m_message);
}

void AsyncContent::showContent()
{
    m_state = State::Content;
    // Without content the previous page stays visible until setContent() is called.
    if (m_content)
        setCurrentWidget(m_content);
}

QString AsyncContent::message() const
{
    switch (m_state) {
    case State::Loading:
        return m_ring ? m_loadingText->text() : QString();
    case State::Empty:
    case State::Error:
        return m_message->text();
    case State::Content:
        break;
    }
    return {};
}

} // namespace orvella::ui
