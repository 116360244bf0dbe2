#include "TimePicker.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <deque>

namespace orvella::ui {

namespace {

std::deque<std::optional<QTime>> &preparedAnswers()
{
    static std::deque<std::optional<QTime>> answers;
    return answers;
}

} // namespace

void TimePicker::answerNextWith(std::optional<QTime> time)
{
    preparedAnswers().push_back(time);
}

void TimePicker::clearPreparedAnswers()
{
    preparedAnswers().clear();
}

void TimePicker::pick(QWidget *parent, const TimePickerRequest &request,
                      std::function<void(std::optional<QTime>)> onResult)
{
    if (!preparedAnswers().empty()) {
        const std::optional<QTime> answer = preparedAnswers().front();
        preparedAnswers().pop_front();
        QObject *const context = parent ? static_cast<QObject *>(parent) : QCoreApplication::instance();
        QMetaObject::invokeMethod(
            context, [answer, onResult = std::move(onResult)] { onResult(answer); }, Qt::QueuedConnection);
        return;
    }
    auto *const dialog = new TimePicker(request, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    connect(dialog, &QDialog::finished, dialog, [dialog, onResult = std::move(onResult)](int result) {
        onResult(result == QDialog::Accepted ? std::optional<QTime>(dialog->time()) : std::nullopt);
    });
    dialog->open();
}

TimePicker::TimePicker(const TimePickerRequest &request, QWidget *parent)
    : QDialog(parent), m_editor(new QTimeEdit(this))
{
    setObjectName(QStringLiteral("timePicker"));
    setWindowTitle(request.title);
    auto *title = new QLabel(request.title, this);
    title->setObjectName(QStringLiteral("timePickerTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);

    m_editor->setObjectName(QStringLiteral("timeEditor"));
    m_editor->setLocale(request.locale);
    m_editor->setDisplayFormat(request.locale.timeFormat(QLocale::ShortFormat));
    m_editor->setTime(request.initial);
    m_editor->setWrapping(true);
    QFont editorFont = m_editor->font();
    editorFont.setPointSizeF(editorFont.pointSizeF() * 1.6);
    m_editor->setFont(editorFont);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(request.okLabel, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    QPushButton *cancel = buttons->addButton(request.cancelLabel, QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(m_editor);
    layout->addWidget(buttons);
    setMinimumWidth(280);
}

QTime TimePicker::time() const
{
    return m_editor->time();
}

} // namespace orvella::ui
