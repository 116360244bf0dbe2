#pragma once

#include "features/admin/AdminScope.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

class QDialog;
class QLabel;
class QTimer;

namespace orvella::ui {
class AsyncContent;
class TextBinder;
class Card;
class CountCard;
class LanguagePicker;
class ResponsiveCardGrid;
class SegmentedToggle;
} // namespace orvella::ui

namespace orvella::features::admin::dashboard {

class ClockCard;

// The first section of the panel: seven counts of the school's records, a clock, the language
// choice and the switch between view and edit mode (guarded by the administrator's own password).
class AdminDashboardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int countCardCount = 7;

    explicit AdminDashboardView(AdminScope &scope, QWidget *parent = nullptr);
    ~AdminDashboardView() override;

    bool isLoading() const { return m_loading; }
    bool isSchoolIdValid() const { return m_schoolIdValid; }
    // For tests: the card of a count in display order, the clock card.
    ui::CountCard *countCard(int index) const { return m_countCards.at(index); }
    ClockCard *clockCard() const { return m_clockCard; }

private:
    struct CountState {
        bool done = false;
        qint64 value = 0; // -1: failed
        QString error;
    };

    void build();
    void start();
    void redraw();
    void showChatState();
    void retranslate();
    void tick();
    QCoro::Task<> runCount(int index);
    // Nothing while the profile is being read or a password dialog is open: one request at a time.
    bool isEditRequestPending() const;
    QCoro::Task<> chooseEdit();
    void showPasswordDialog(QDialog *dialog);
    void openUnlockDialog(const QString &uid, const QString &storedHash);
    void openSetPasswordDialog(const QString &uid);
    void openChangePasswordDialog(const QString &uid, const QString &storedHash);
    void enterEditMode();

    AdminScope &m_scope;
    bool m_loading = true;
    bool m_schoolIdValid = false;
    std::optional<QString> m_schoolId;
    std::array<CountState, countCardCount> m_counts;
    bool m_readingProfile = false;
    QPointer<QDialog> m_passwordDialog;

    QTimer *m_clock;
    ui::TextBinder *m_texts;
    ui::AsyncContent *m_states;
    QWidget *m_content;
    QLabel *m_title;
    QLabel *m_chatState;
    ui::LanguagePicker *m_languagePicker;
    ClockCard *m_clockCard;
    QList<ui::CountCard *> m_countCards;
    ui::Card *m_modeCard;
    QLabel *m_modeHeading;
    ui::SegmentedToggle *m_modeToggle;
    ui::ResponsiveCardGrid *m_grid;
};

} // namespace orvella::features::admin::dashboard
