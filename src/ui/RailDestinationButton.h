#pragma once

#include <QAbstractButton>
#include <QIcon>

namespace orvella::ui {

// One destination of the navigation rail: an icon over its label; when checked, the filled icon
// on a primary-colour pill and the label in bold.
class RailDestinationButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RailDestinationButton(QWidget *parent = nullptr);

    void setIcons(const QIcon &outlined, const QIcon &filled);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the pill is drawn, for tests and hit checks.
    QRect pillRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect labelRect() const;
    QFont labelFont() const;

    QIcon m_filled;
};

} // namespace orvella::ui
