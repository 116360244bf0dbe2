#include "MessageBar.h"

#include "Icons.h"
#include "Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

namespace {

constexpr int outerMargin = 16;
constexpr int iconSize = 20;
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

void showMessage(QWidget *anyWidgetInWindow, const QString &text, MessageKind kind,
                 std::chrono::milliseconds duration)
{
    if (MessageBar *const bar = MessageBar::ensure(anyWidgetInWindow))
        bar->enqueue(text, kind, duration);
}

MessageBar::MessageBar(QWidget *window) : QWidget(window), m_icon(new QLabel(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("messageBar"));
    // It offers nothing to click; what lies under it stays reachable.
    setAttribute(Qt::WA_TransparentForMouseEvents);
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

    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        finishCurrent();
        showNext();
    });

    window->installEventFilter(this);
    hide();
}

MessageBar *MessageBar::of(QWidget *anyWidgetInWindow)
{
    if (!anyWidgetInWindow)
        return nullptr;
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

void MessageBar::enqueue(const QString &text, MessageKind kind, std::chrono::milliseconds duration)
{
    m_queue.append(Message{text, kind, duration});
    if (!m_current)
        showNext();
}

void MessageBar::clear()
{
    m_timer.stop();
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
    m_icon->setPixmap(Icons::icon(iconOf(m_current->kind), Qt::white).pixmap(iconSize, iconSize));
    const auto scaled = std::llround(static_cast<double>(m_current->duration.count()) * s_timeScale);
    m_timer.start(static_cast<int>(std::clamp<long long>(scaled, 1, std::numeric_limits<int>::max())));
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
    setGeometry(outerMargin, std::max(0, window->height() - outerMargin - height), width, height);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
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
