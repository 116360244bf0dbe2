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
    // A placeholder of the content's shape shown while loading, instead of the ring.
    void setLoadingView(QWidget *view);
    // For a small area (a count): errors show as a red icon whose hint carries the text.
    void setCompact(bool compact);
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
    // The error's text, also in compact mode, where it is the icon's hint.
    QString errorText() const { return m_state == State::Error ? m_errorText : QString(); }

private:
    State m_state = State::Loading;
    QWidget *m_loadingView;
    ProgressRing *m_ring;
    QLabel *m_loadingText;
    QLabel *m_message;
    QLabel *m_errorIcon;
    QString m_errorText;
    bool m_compact = false;
    QWidget *m_content = nullptr;
};

} // namespace orvella::ui
