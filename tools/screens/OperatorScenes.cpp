/*
 * Provides extra schools for the operator's pages and takes the pictures of those pages. The first
 * function only adds documents to the caller's batch, which must be committed before the second
 * one runs. Both rest on the same list of schools: one writes it, the other waits for that many
 * cards. The pictures go from the school list, its create form and its confirmations to one
 * school's overview and account lists, then return to the list.
 */
#include "SceneSupport.h"
#include "cloud/DocumentStore.h"
#include "core/model/DataModel.h"
#include "features/AppContext.h"
#include "features/super_admin/SchoolAccountsPage.h"
#include "features/super_admin/SchoolCard.h"
#include "features/super_admin/SchoolListView.h"
#include "features/super_admin/SchoolOverviewPage.h"
#include "features/super_admin/SuperAdminDashboardPage.h"
#include "ui/CountCard.h"

#include <QLineEdit>
#include <QPushButton>

namespace orvella::tools {

namespace {

using features::super_admin::SchoolListView;

// Schools beside the demo school, one of them switched off, so the list shows both looks.
const QList<std::tuple<const char *, const char *, bool, int>> extraSchools{
    {"NRZ", "Nawroz Primary School", true, 1},
    {"SLM", "Slemani Model School", false, 2},
    {"HWL", "Hawler International School", true, 3},
};

} // namespace

void addOperatorSceneDocuments(cloud::WriteBatch &batch, const cloud::Timestamp &now)
{
    // The prefix doubles as the document ID. Each creation time is now plus the entry's last
    // number in minutes, so 2 gives 120000 ms later; distinct times give a sort by creation a
    // definite order.
    for (const auto &[prefix, name, active, order] : extraSchools) {
        batch.set(
            cloud::CollectionPath::parse(model::collection::schools).document(QString::fromLatin1(prefix)),
            {{model::field::name, cloud::Value(QString::fromUtf8(name))},
             {model::field::isActive, cloud::Value(active)},
             {model::field::createdAt,
              cloud::Value(cloud::Timestamp::fromMSecsSinceEpoch(now.toMSecsSinceEpoch() + order * 60000))}});
    }
}

void renderOperatorScenes(features::super_admin::SuperAdminDashboardPage &page,
                          const std::function<void(const QString &name, QWidget *dialog)> &save)
{
    SchoolListView *list = page.schoolList();
    // The demo school and the three extra ones make 4 cards. The count must match exactly, so a
    // further school in the store would keep this wait from being met.
    waitFor([&] { return list->cards().size() == 1 + extraSchools.size(); }, "the school list");
    save(QStringLiteral("50_operator_schools"), nullptr);

    list->openCreateDialog();
    QDialog *dialog = shownDialog(list, "createSchoolDialog");
    find<QLineEdit>(dialog, "schoolNameField")->setText(QStringLiteral("Zakho Secondary School"));
    find<QLineEdit>(dialog, "schoolPrefixField")->setText(QStringLiteral("zk1"));
    find<QLineEdit>(dialog, "adminEmailField")->setText(QStringLiteral("admin.zakho"));
    // The cast is unchecked and needs the dialog to be a FormDialog. The input is there to show
    // the form's errors, so submit() has to leave the dialog open for the picture and the close
    // that follow.
    static_cast<ui::FormDialog *>(dialog)->submit();
    save(QStringLiteral("51_operator_create_school_errors"), dialog);
    closeDialog(dialog);

    // A copy, so the questions and the overview below do not depend on the card staying alive.
    const features::super_admin::SchoolCard::School school = list->cards().first()->school();
    const std::pair<SchoolListView::Action, const char *> actions[] = {
        {SchoolListView::Action::Deactivate, "52_operator_confirm_deactivate"},
        {SchoolListView::Action::Activate, "53_operator_confirm_activate"},
        {SchoolListView::Action::Delete, "54_operator_confirm_delete"},
    };
    // The three questions are asked about the same school whatever its state, as just the dialogs
    // are wanted. None is confirmed, so the school is still there for the overview.
    for (const auto &[action, name] : actions) {
        list->askAction(school, action);
        dialog = shownDialog(list, "confirmationDialog");
        save(QString::fromLatin1(name), dialog);
        closeDialog(dialog);
    }

    page.openOverview(school.prefix, school.name);
    auto *overview = qobject_cast<features::super_admin::SchoolOverviewPage *>(page.currentPage());
    waitFor(
        [&] {
            // The picture waits for a value in each of the seven cards, 0 to 6; a single one
            // without a value holds it back.
            for (int i = 0; i < 7; ++i) {
                if (!overview->countCard(i)->shownValue())
                    return false;
            }
            return true;
        },
        "the overview's counts");
    save(QStringLiteral("55_operator_overview"), nullptr);

    // Emitting the page's own signal opens the list without looking for a card to click. The next
    // line relies on the current page having changed by the time the signal returns.
    Q_EMIT overview->adminsOpened();
    auto *admins = qobject_cast<features::super_admin::SchoolAccountsPage *>(page.currentPage());
    waitFor([&] { return !admins->accounts().isEmpty(); }, "the school's administrators");
    save(QStringLiteral("56_operator_admins"), nullptr);
    // Returns to the overview, whose pointer is used again for the teachers.
    page.back();

    Q_EMIT overview->teachersOpened();
    auto *teachers = qobject_cast<features::super_admin::SchoolAccountsPage *>(page.currentPage());
    waitFor([&] { return !teachers->accounts().isEmpty(); }, "the school's teachers");
    save(QStringLiteral("57_operator_teachers"), nullptr);
    // The first step back leaves the teachers for the overview, the second leaves the overview for
    // the school list.
    page.back();
    page.back();
}

} // namespace orvella::tools
