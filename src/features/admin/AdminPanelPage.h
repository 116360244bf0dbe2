#pragma once

#include "AdminScope.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

class QLabel;
class QToolButton;

namespace orvella::core {
class SchoolDataService;
}
namespace orvella::ui {
class AsyncContent;
class NavigationRail;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin {

class EditModeProvider;

// The shell in which a school's administrator works: it loads the school id once per sign-in,
// offers the edit-mode switch, the school context and a school data cache to its sections, shows
// the navigation rail with the section beside it, and signs out.
class AdminPanelPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int sectionCount = 8;

    explicit AdminPanelPage(AppContext &context, QWidget *parent = nullptr);
    ~AdminPanelPage() override;

    bool isLoading() const { return m_loading; }
    int selectedSection() const { return m_selected; }
    void selectSection(int index);
    QWidget *sectionPage() const { return m_page; }
    EditModeProvider &editMode() const { return *m_editMode; }
    core::SchoolDataService &schoolData() const { return *m_schoolData; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void redrawSignOutIcon();
    void redraw();
    void retranslate();
    void showSection(bool animate);
    QCoro::Task<> start();
    QCoro::Task<> signOut();

    AppContext &m_context;
    std::unique_ptr<EditModeProvider> m_editMode;
    std::unique_ptr<core::SchoolDataService> m_schoolData;
    std::unique_ptr<AdminScope> m_scope;
    ui::TextBinder *m_texts;
    bool m_loading = true;
    bool m_started = false;
    int m_selected = 0;

    QLabel *m_title;
    QToolButton *m_signOut;
    ui::AsyncContent *m_body;
    QWidget *m_loadingView;
    QWidget *m_mainView;
    ui::NavigationRail *m_rail;
    QWidget *m_pageArea;
    QWidget *m_page = nullptr;
};

} // namespace orvella::features::admin
