/*
 * Shows the administration panel: a title bar with sign-out, a navigation rail and one section
 * page at a time. The constructor builds the frame, the first show event starts loading the school
 * id, and redraw() switches between placeholder and content and makes the first page if there is
 * none. Later choices on the rail go through selectSection(), which replaces the page. Pages share
 * one AdminScope that refers to holders owned by this widget, so a page must be gone before they
 * are. Sign-out clears the held data, awaits AuthService and then calls the context's
 * resetToAuthGate.
 */
#include "AdminPanelPage.h"

#include "AdminTexts.h"
#include "EditModeProvider.h"
#include "classes/ClassesPage.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/LocaleProvider.h"
#include "core/state/SchoolContext.h"
#include "core/state/SchoolDataService.h"
#include "core/state/UserProvider.h"
#include "dashboard/AdminDashboardView.h"
#include "features/auth/AuthService.h"
#include "features/payments/PaymentManagementPage.h"
#include "reports/PrintReportsPage.h"
#include "settings/AdminSettingsPage.h"
#include "students/StudentsPage.h"
#include "teachers/TeachersPage.h"
#include "ui/AsyncContent.h"
#include "ui/Icons.h"
#include "ui/MessageBar.h"
#include "ui/NavigationRail.h"
#include "ui/ShimmerPlaceholder.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"
#include "year_end/YearEndManagementPage.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <chrono>

namespace orvella::features::admin {

namespace {

// Keeps the addresses of the texts, not translated strings, so retranslate() can look them up
// again whenever the language changes.
struct Section {
    const core::LocalizedText *railLabel;
    const core::LocalizedText *title;
    ui::IconName icon;
    ui::IconName selectedIcon;
};

// A row's position is the section's index on the rail, in m_selected and in makeSectionPage(), so
// all must change together. If sectionCount exceeded the rows, the rest would hold null text
// pointers, which retranslate() dereferences.
const std::array<Section, AdminPanelPage::sectionCount> &sections()
{
    using ui::IconName;
    static const std::array<Section, AdminPanelPage::sectionCount> table{{
        {&texts::railDashboard, &texts::titleDashboard, IconName::Dashboard, IconName::DashboardFilled},
        {&texts::railClasses, &texts::titleClasses, IconName::Class, IconName::ClassFilled},
        {&texts::railStudents, &texts::titleStudents, IconName::People, IconName::PeopleFilled},
        {&texts::railTeachers, &texts::titleTeachers, IconName::School, IconName::SchoolFilled},
        {&texts::railPayments, &texts::titlePayments, IconName::Payment, IconName::PaymentFilled},
        {&texts::railSettings, &texts::titleSettings, IconName::Settings, IconName::SettingsFilled},
        {&texts::railYearEnd, &texts::titleYearEnd, IconName::Calendar, IconName::CalendarFilled},
        {&texts::railPrintReports, &texts::titlePrintReports, IconName::Print, IconName::PrintFilled},
    }};
    return table;
}

// Any index outside 0 to 6 ends at the reports page, so callers must keep to the valid range, as
// selectSection() does. The parent owns the new page.
QWidget *makeSectionPage(int index, AdminScope &scope, QWidget *parent)
{
    if (index == 0)
        return new dashboard::AdminDashboardView(scope, parent);
    if (index == 1)
        return new classes::ClassesPage(scope, parent);
    if (index == 2)
        return new students::StudentsPage(scope, parent);
    if (index == 3)
        return new teachers::TeachersPage(scope, parent);
    if (index == 4)
        return new payments::PaymentManagementPage(scope, parent);
    if (index == 5)
        return new settings::AdminSettingsPage(scope, parent);
    if (index == 6)
        return new year_end::YearEndManagementPage(scope, parent);
    return new reports::PrintReportsPage(scope, parent); // 7, the last section
}

constexpr std::chrono::milliseconds transitionTime{400};
constexpr std::chrono::seconds criticalMessageTime{15};

} // namespace

AdminPanelPage::AdminPanelPage(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_editMode(std::make_unique<EditModeProvider>()),
      m_schoolData(std::make_unique<core::SchoolDataService>(*context.store)),
      m_texts(new ui::TextBinder(*context.localeProvider, this))
{
    setObjectName(QStringLiteral("adminPanelPage"));
    // Made after the edit-mode and school-data holders it refers to. build() comes next because
    // retranslate() and redraw() use the widgets it creates.
    m_scope = std::make_unique<AdminScope>(context, *m_editMode, *context.schoolContext, *m_schoolData);
    build();
    m_texts->onChange([this] { retranslate(); });
    redraw();
}

// Left to ~QWidget, the page would be deleted as a child only after this class's members, among
// them the scope and its holders, were destroyed.
AdminPanelPage::~AdminPanelPage()
{
    // Section pages refer to the holders below: they go first.
    delete m_page;
    m_page = nullptr;
}

// Creates the frame without section page or wording: redraw() adds the page and retranslate() the
// texts.
void AdminPanelPage::build()
{
    auto *appBar = new QWidget(this);
    appBar->setObjectName(QStringLiteral("appBar"));
    appBar->setAutoFillBackground(true);
    m_title = new QLabel(appBar);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_signOut = new QToolButton(appBar);
    m_signOut->setObjectName(QStringLiteral("signOutButton"));
    m_signOut->setIconSize(QSize(24, 24));
    m_signOut->setAutoRaise(true);
    auto *barLayout = new QHBoxLayout(appBar);
    barLayout->setContentsMargins(16, 8, 8, 8);
    barLayout->addWidget(m_title);
    barLayout->addStretch();
    barLayout->addWidget(m_signOut);

    m_body = new ui::AsyncContent(this);
    m_body->setObjectName(QStringLiteral("panelBody"));
    m_loadingView = new QWidget;
    m_loadingView->setObjectName(QStringLiteral("panelLoadingView"));
    auto *railPlaceholder = new ui::ShimmerPlaceholder(m_loadingView);
    railPlaceholder->setFixedWidth(80);
    auto *pagePlaceholder = new ui::ShimmerPlaceholder(m_loadingView);
    auto *loadingLayout = new QHBoxLayout(m_loadingView);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->setSpacing(8);
    loadingLayout->addWidget(railPlaceholder);
    loadingLayout->addWidget(pagePlaceholder, 1);

    m_mainView = new QWidget;
    m_rail = new ui::NavigationRail(m_mainView);
    m_rail->setObjectName(QStringLiteral("navigationRail"));
    QList<ui::NavigationRail::Destination> destinations;
    // Labels start empty and are filled in by retranslate(), in the same table order.
    for (const Section &section : sections())
        destinations.append(
            {ui::Icons::icon(section.icon), ui::Icons::icon(section.selectedIcon), QString()});
    m_rail->setDestinations(destinations);
    m_pageArea = new QWidget(m_mainView);
    m_pageArea->setObjectName(QStringLiteral("sectionArea"));
    auto *pageLayout = new QVBoxLayout(m_pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *mainLayout = new QHBoxLayout(m_mainView);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(m_rail);
    mainLayout->addWidget(m_pageArea, 1);

    // The loading view has the panel's shape: a rail and a page, shimmering.
    m_body->setLoadingView(m_loadingView);
    m_body->setContent(m_mainView);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(m_body, 1);

    connect(m_rail, &ui::NavigationRail::destinationSelected, this, &AdminPanelPage::selectSection);
    connect(m_signOut, &QToolButton::clicked, this,
            [this] { core::async::startDetached(signOut(), QStringLiteral("AdminPanelPage")); });
}

void AdminPanelPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Switching between a left-to-right and a right-to-left language can arrive here without a new
    // text binding, and the icon is drawn for one direction only.
    if (event->type() == QEvent::LayoutDirectionChange)
        redrawSignOutIcon();
}

void AdminPanelPage::redrawSignOutIcon()
{
    // The arrow points out of the door, towards the reading direction's end.
    m_signOut->setIcon(ui::Icons::icon(ui::IconName::SignOut, ui::Theme::onSurface, layoutDirection()));
}

void AdminPanelPage::showEvent(QShowEvent *event)
{
    // A widget is shown again after being hidden, for instance, so m_started limits the loading to
    // the first time.
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    core::async::startDetached(start(), QStringLiteral("AdminPanelPage"));
}

QCoro::Task<> AdminPanelPage::start()
{
    // The page may be destroyed while the load is awaited; the guard is tested before any member
    // is used again.
    const core::async::Guard guard(this);
    m_loading = true;
    redraw();
    core::SchoolContext &schoolContext = *m_context.schoolContext;
    auto load = schoolContext.loadSchoolId();
    co_await std::move(load);
    if (!guard)
        co_return;
    // A missing id does not stop the panel: the content is still shown below. The message waits
    // for the next turn of the event loop, when that switch has been made, and is dropped if the
    // page is destroyed first.
    if (!schoolContext.schoolId() && schoolContext.isInitialized()) {
        QTimer::singleShot(0, this, [this] {
            ui::showMessage(this, m_context.localeProvider->text(texts::schoolIdMissing),
                            ui::MessageKind::Failure, criticalMessageTime);
        });
    }
    m_loading = false;
    redraw();
}

void AdminPanelPage::selectSection(int index)
{
    // The section already shown stays as it is, with whatever was typed into it.
    if (index < 0 || index >= sectionCount || (index == m_selected && m_page))
        return;
    // Set before the page is made and the title redrawn, as showSection() and retranslate() both
    // read it. Choosing 2 creates the students page and shows its title.
    m_selected = index;
    m_rail->setSelectedIndex(index);
    showSection(true);
    retranslate();
}

// The old page is deleted at once, not later, so this must not be reached from a handler running
// inside that page. On the first call m_page is null and the delete does nothing.
void AdminPanelPage::showSection(bool animate)
{
    // A section's page is made anew on every choice: nothing of the last visit survives.
    delete m_page;
    m_page = makeSectionPage(m_selected, *m_scope, m_pageArea);
    m_pageArea->layout()->addWidget(m_page);
    m_page->show();
    if (!animate)
        return;
    // The page starts fully transparent, so it does not flash up before the fade. With the
    // InOutCubic curve the opacity is about 0.06 after 100 ms, 0.5 after 200 and 1 after 400.
    auto *effect = new QGraphicsOpacityEffect(m_page);
    effect->setOpacity(0);
    m_page->setGraphicsEffect(effect);
    // Owned by the page, so choosing another section in mid-fade ends the animation along with the
    // page it belongs to.
    auto *fade = new QPropertyAnimation(effect, "opacity", m_page);
    fade->setDuration(int(transitionTime.count()));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::InOutCubic);
    // The handler needs the page this fade was made for, while m_page changes with the next
    // choice. Removing the effect at the end lets the page paint directly again.
    QWidget *page = m_page;
    connect(fade, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void AdminPanelPage::redraw()
{
    if (m_loading) {
        m_body->showLoading();
    } else {
        m_body->showContent();
        // Only the first switch to content makes a page, without a fade; later calls leave the
        // present one and its state alone.
        if (!m_page) {
            m_rail->setSelectedIndex(m_selected);
            showSection(false);
        }
    }
    retranslate();
}

void AdminPanelPage::retranslate()
{
    const ui::TextBinder &t = *m_texts;
    // The loading text takes precedence over the section's title, so start() calls redraw() each
    // time it changes m_loading.
    m_title->setText(m_loading ? t(texts::panelLoading) : t(*sections().at(m_selected).title));
    QStringList labels;
    for (const Section &section : sections())
        labels.append(t(*section.railLabel));
    m_rail->setLabels(labels);
    m_signOut->setToolTip(t(texts::signOut));
    redrawSignOutIcon();
}

QCoro::Task<> AdminPanelPage::signOut()
{
    const core::async::Guard guard(this);
    // Copied into the coroutine's frame, so the final call does not depend on the page, which that
    // call may replace.
    const std::function<void()> reopenGate = m_context.resetToAuthGate;
    // Cleared before the await, so the user's data is already gone while the sign-out is under
    // way.
    m_schoolData->clear();
    m_context.userProvider->clear();
    auth::AuthService &authService = *m_context.authService;
    auto signingOut = authService.signOut();
    co_await std::move(signingOut);
    // Skipped when the page has been destroyed meanwhile or no function was set. It stays the last
    // step, since nothing may touch the page afterwards.
    if (guard && reopenGate)
        reopenGate();
}

} // namespace orvella::features::admin
