#pragma once

#include <QStackedWidget>

class QLabel;

namespace orvella::ui {

class ProgressRing;

// What an asynchronous read has produced so far, in one place: a loading indicator (a progress
// ring, or a text when one is given), a centred empty text, a centred red error text, or the
// content. Pages choose the state; the widget only shows it.
class AsyncContent : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { Loading, Empty, Error, Content };

    explicit AsyncContent(QWidget *parent = nullptr);

    // The widget shown in the Content state; the AsyncContent takes it over.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // An empty text shows a ring.
    void showLoading(const QString &text = {});
    void showEmpty(const QString &text);
    // `selectable`: the text can be selected and copied (an index definition to add, for example).
    void showError(const QString &text, bool selectable = false);
    void showContent();

    State state() const { return m_state; }
    // The loading, empty or error text shown; empty in the Content state.
    QString message() const;

private:
    State m_state = State::Loading;
    QWidget *m_loadingView;
    ProgressRing *m_ring;
    QLabel *m_loadingText;
    QLabel *m_message;
    QWidget *m_content = nullptr;
};

} // namespace orvella::ui
