/*
 * Queues short messages for each window and shows them one after another in a strip along its
 * bottom edge. The free functions find or create the window's bar and enqueue; showNext() takes
 * the head of the queue, fills in the labels and starts a single-shot timer, whose timeout ends
 * the message and moves on. An empty m_current means the bar is idle, and only then does enqueue()
 * start the display itself. The bar is a child of the window and filters its events to stay in
 * place and on top.
 */
#include "MessageBar.h"

#include "Icons.h"
#include "Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

namespace {

constexpr int outerMargin = 16;
constexpr int iconSize = 20;
// Shared by all bars and read when a message starts, so a change does not affect the one already
// being timed.
double s_timeScale = 1.0;

IconName iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Success:
        return IconName::Success;
    case MessageKind::Failure:
        return IconName::Error;
    case MessageKind::Removal:
        return IconName::Delete;
    case MessageKind::Information:
        return IconName::Information;
    }
    return IconName::Information;
}

} // namespace

void showMessageSoon(QWidget *anyWidgetInWindow, std::function<QString()> text, MessageKind kind,
                     std::chrono::milliseconds duration)
{
    // The widget is also the timer's context object, so the call is dropped if the widget is
    // destroyed first, and the captured pointer is still valid whenever the lambda runs.
    QTimer::singleShot(0, anyWidgetInWindow, [anyWidgetInWindow, text = std::move(text), kind, duration] {
        showMessage(anyWidgetInWindow, text(), kind, duration);
    });
}

void showMessage(QWidget *anyWidgetInWindow, const QString &text, MessageKind kind,
                 std::chrono::milliseconds duration)
{
    if (MessageBar *const bar = MessageBar::ensure(anyWidgetInWindow))
        bar->enqueue(text, kind, duration);
}

void showMessage(QWidget *anyWidgetInWindow, const QString &text, MessageKind kind,
                 std::chrono::milliseconds duration, MessageAction action)
{
    if (MessageBar *const bar = MessageBar::ensure(anyWidgetInWindow))
        bar->enqueue(text, kind, duration, std::move(action));
}

MessageBar::MessageBar(QWidget *window)
    : QWidget(window), m_icon(new QLabel(this)), m_text(new QLabel(this)), m_action(new QPushButton(this))
{
    setObjectName(QStringLiteral("messageBar"));
    // Unless a message offers a button, what lies under the bar stays reachable.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_action->setObjectName(QStringLiteral("messageBarAction"));
    m_action->setFlat(true);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent; font-weight: bold; "
                       "border: none; padding: 4px 8px; min-height: 0px; }"
                       "QPushButton:hover { background: rgba(255, 255, 255, 40); }"));
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, [this] { triggerAction(); });
    m_icon->setObjectName(QStringLiteral("messageBarIcon"));
    m_icon->setFixedSize(iconSize, iconSize);
    m_text->setObjectName(QStringLiteral("messageBarText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(textPalette);

    auto *const layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_action, 0, Qt::AlignVCenter);

    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        finishCurrent();
        showNext();
    });

    // The bar is not in the window's layout, so it has to watch the window itself to learn of a
    // new size.
    window->installEventFilter(this);
    hide();
}

MessageBar *MessageBar::of(QWidget *anyWidgetInWindow)
{
    if (!anyWidgetInWindow)
        return nullptr;
    // The search stops at direct children because a dialog parented to this window may hold a bar
    // of its own, which a recursive search could return instead.
    return anyWidgetInWindow->window()->findChild<MessageBar *>(QString(), Qt::FindDirectChildrenOnly);
}

MessageBar *MessageBar::ensure(QWidget *anyWidgetInWindow)
{
    if (!anyWidgetInWindow)
        return nullptr;
    if (MessageBar *const existing = of(anyWidgetInWindow))
        return existing;
    return new MessageBar(anyWidgetInWindow->window());
}

void MessageBar::enqueue(const QString &text, MessageKind kind, std::chrono::milliseconds duration,
                         MessageAction action)
{
    m_queue.append(Message{text, kind, duration, std::move(action)});
    if (!m_current)
        showNext();
}

void MessageBar::clear()
{
    m_timer.stop();
    // Queued messages are dropped without a signal, as they were never shown; only the current one
    // reports messageFinished().
    m_queue.clear();
    finishCurrent();
    hide();
}

QString MessageBar::currentText() const
{
    return m_current ? m_current->text : QString();
}

MessageKind MessageBar::currentKind() const
{
    return m_current ? m_current->kind : MessageKind::Information;
}

std::chrono::milliseconds MessageBar::currentDuration() const
{
    return m_current ? m_current->duration : std::chrono::milliseconds(0);
}

QColor MessageBar::currentColour() const
{
    return m_current ? Theme::messageColour(m_current->kind) : QColor();
}

QString MessageBar::currentActionLabel() const
{
    return m_current && m_current->action.run ? m_current->action.label : QString();
}

bool MessageBar::triggerAction()
{
    if (!m_current || !m_current->action.run)
        return false;
    // Copied out because finishCurrent() destroys the message that holds it. The bar moves on
    // before the action runs, so a message posted by the action joins behind those already
    // waiting.
    const std::function<void()> run = m_current->action.run;
    m_timer.stop();
    finishCurrent();
    showNext();
    run();
    return true;
}

void MessageBar::setTimeScale(double factor)
{
    s_timeScale = factor;
}

double MessageBar::timeScale()
{
    return s_timeScale;
}

void MessageBar::showNext()
{
    if (m_queue.isEmpty()) {
        hide();
        return;
    }
    m_current = m_queue.takeFirst();
    m_history.append(m_current->text);
    m_text->setText(m_current->text);
    const bool hasAction = static_cast<bool>(m_current->action.run);
    m_action->setText(m_current->action.label);
    m_action->setVisible(hasAction);
    // A widget that is transparent for the mouse is so for its children too, so this has to be
    // lifted before the button can be clicked. The whole strip then takes the clicks that land on
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !hasAction);
    m_icon->setPixmap(Icons::icon(iconOf(m_current->kind), Qt::white).pixmap(iconSize, iconSize));
    const auto scaled = std::llround(static_cast<double>(m_current->duration.count()) * s_timeScale);
    // QTimer takes an int of milliseconds, hence the limits: 4000 ms at a factor of 0.0001 rounds
    // to 0 and waits 1 ms, while a huge factor stops at the largest int.
    m_timer.start(static_cast<int>(std::clamp<long long>(scaled, 1, std::numeric_limits<int>::max())));
    // The height depends on the wrapped text and on whether the button is visible, so this must
    // follow the changes above.
    place();
    show();
    // Pages added to the window after the bar was made would otherwise cover it.
    raise();
    update();
    Q_EMIT messageShown(m_current->text);
}

void MessageBar::finishCurrent()
{
    if (!m_current)
        return;
    // The text is saved and the message reset before the signal goes out, so slots already find no
    // current message.
    const QString text = m_current->text;
    m_current.reset();
    Q_EMIT messageFinished(text);
}

void MessageBar::place()
{
    const QWidget *const window = parentWidget();
    const int width = std::max(0, window->width() - 2 * outerMargin);
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    // In a window of 400 by 300 a strip 44 high is 368 wide and starts at y = 300 - 16 - 44 = 240.
    // In a window too low for it, the strip starts at the top edge.
    setGeometry(outerMargin, std::max(0, window->height() - outerMargin - height), width, height);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden bar needs no care here, since showNext() places and raises it anyway. ChildAdded
    // can arrive before the new child is fully constructed, so raising waits for the event loop.
    if (watched == parentWidget() && !isHidden()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            place();
        else if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent *)
{
    if (!m_current)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, Theme::messageColour(m_current->kind));
}

} // namespace orvella::ui
