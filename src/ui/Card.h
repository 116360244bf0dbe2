#pragma once

#include <QFrame>

class QVBoxLayout;

namespace orvella::ui {

// A raised, rounded white surface. Content goes into body().
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_body; }
    // Replaces nothing: adds `content` to the body.
    void addContent(QWidget *content);

private:
    QVBoxLayout *m_body;
};

} // namespace orvella::ui
