/*
 * Provides the data behind the settings pictures and then takes them. addSettingsSceneData runs
 * while the store is seeded: it uploads drawn photos and adds the school's settings and a further
 * administrator to the batch. renderSettingsScenes runs later on the signed-in panel, waits until
 * that data is on the page, and goes through edit mode, two dialogs and view mode. It ends with a
 * separate page over a store whose live queries fail. The two halves must agree on the number of
 * photos, or the wait for the page times out.
 */
#include "SceneSupport.h"
#include "cloud/CloudError.h"
#include "cloud/CloudServices.h"
#include "cloud/DocumentStore.h"
#include "core/model/DataModel.h"
#include "core/state/SchoolContext.h"
#include "core/state/SchoolDataService.h"
#include "features/AppContext.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/AdminScope.h"
#include "features/admin/EditModeProvider.h"
#include "features/admin/settings/AboutSchoolSection.h"
#include "features/admin/settings/AdminAccountsSection.h"
#include "features/admin/settings/AdminSettingsPage.h"
#include "features/admin/settings/ChatControlsSection.h"
#include "features/admin/settings/PhotoStorage.h"
#include "features/admin/settings/PhotoTile.h"
#include "features/admin/settings/SettingsSession.h"
#include "ui/AsyncContent.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

namespace orvella::tools {

namespace {

using features::admin::settings::AdminSettingsPage;
namespace field = model::field;

// The panel's index for the settings. If the sections are reordered, the cast in
// renderSettingsScenes never succeeds and the wait ends with an exception.
constexpr int settingsSection = 5;
// Used in the photos' storage path, as the id of the settings document and in the administrator's
// fields, so all of them belong to the same school.
const QString demoSchool = QStringLiteral("DEM");

// A landscape picture of a few coloured shapes, different for each index.
QByteArray scenePicture(int index)
{
    // Six skies for the six photos; a higher index would start again from the first.
    static const QColor skies[] = {QColor(0x90, 0xCA, 0xF9), QColor(0xFF, 0xCC, 0x80),
                                   QColor(0xA5, 0xD6, 0xA7), QColor(0xCE, 0x93, 0xD8),
                                   QColor(0x80, 0xDE, 0xEA), QColor(0xFF, 0xAB, 0x91)};
    // A new QImage holds undefined pixels, so the sky has to fill the whole of it. Its size is
    // repeated as width and height in the photo's record and must be changed there too.
    QImage image(QSize(960, 640), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 640);
    sky.setColorAt(0, skies[index % 6].lighter(130));
    sky.setColorAt(1, skies[index % 6]);
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x55, 0x8B, 0x2F));
    painter.drawRect(0, 460, 960, 180);
    painter.setBrush(QColor(0xEE, 0xEE, 0xEE));
    // The index moves the house right and the sun left. For index 5 the wall starts at x 320, the
    // roof spans 300 to 760, and the sun's centre is at 500 instead of 800.
    painter.drawRect(220 + index * 20, 260, 420, 220);
    painter.setBrush(QColor(0xC6, 0x28, 0x28));
    painter.drawPolygon(QPolygon(
        {QPoint(200 + index * 20, 260), QPoint(430 + index * 20, 150), QPoint(660 + index * 20, 260)}));
    painter.setBrush(QColor(0xFF, 0xEB, 0x3B));
    painter.drawEllipse(QPoint(800 - index * 60, 110), 50, 50);
    // Painting has to be finished before the image is encoded.
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

void scrollTo(AdminSettingsPage *page, QWidget *section)
{
    QScrollArea *scroll = page->scrollArea();
    // Leaves 8 pixels above the section. The scroll bar limits the value to its range, so a
    // section near the end of the page stops lower in the view: for y 900 and a maximum of 700, it
    // scrolls to 700 rather than 892.
    scroll->verticalScrollBar()->setValue(section->y() - 8);
    QTest::qWait(50);
}

} // namespace

void addSettingsSceneData(cloud::ObjectStorage &storage, cloud::WriteBatch &batch,
                          const cloud::Timestamp &now)
{
    using features::admin::settings::PhotoStorage;
    cloud::ValueArray photos;
    for (int i = 0; i < 6; ++i) {
        // Adding the index to the time gives each photo its own millisecond as well as its own
        // file name.
        const QString name =
            PhotoStorage::objectName(QStringLiteral("campus-%1.jpg").arg(i + 1), now.toMSecsSinceEpoch() + i);
        const QString path = PhotoStorage::objectPath(demoSchool, name);
        // The upload comes first, since the download address is asked for a stored object.
        run(storage.putData(path, scenePicture(i), QString(), {}));
        const QString address = run(storage.downloadUrl(path));
        // One address serves for the original, the display size and the thumbnail, as only one
        // file is stored per photo.
        photos.append(cloud::ValueMap{{field::originalUrl, address},
                                      {field::url, address},
                                      {field::thumbnailUrl, address},
                                      {field::fileName, name},
                                      {field::width, 960},
                                      {field::height, 640}});
    }
    // The chat times span midnight, off at 22:00 and on again at 07:00, and the lock is switched
    // on so that the chat controls have a schedule to show.
    batch.set(
        cloud::CollectionPath::parse(model::collection::schoolSettings).document(demoSchool),
        {{field::settingType, model::settingTypeAboutSchool},
         {field::schoolId, demoSchool},
         {field::aboutSchoolText,
          QStringLiteral("Orvella Demo School welcomes pupils from kindergarten to grade six. Our teachers "
                         "work in small classes, and every family can follow homework, payments and news "
                         "in the school's app.")},
         {field::aboutSchoolImageUrls, photos},
         {field::isScheduledChatLockEnabled, true},
         {field::chatDisableTime, QStringLiteral("22:00")},
         {field::chatEnableTime, QStringLiteral("07:00")},
         {field::updatedAt, now}});
    // Only a document: no sign-in account is created for this administrator, who is there to be
    // listed. The fixed id means that seeding again replaces the entry instead of adding another.
    batch.set(
        cloud::CollectionPath::parse(model::collection::users).document(QStringLiteral("screens-admin-2")),
        {{field::role, model::role::admin},
         {field::schoolId, demoSchool},
         {field::schoolPrefix, demoSchool},
         {field::fullName, QStringLiteral("Karwan Aziz")},
         {field::email, QStringLiteral("karwan.aziz@demo.orvella.test")},
         {field::department, QStringLiteral("Primary")},
         {field::createdAt, now}});
}

void renderSettingsScenes(const Scene &scene)
{
    features::admin::AdminPanelPage &panel = scene.panel;
    panel.editMode().setEditMode(true);
    panel.selectSection(settingsSection);
    AdminSettingsPage *page = nullptr;
    // The number of tiles is checked first, because all_of is also true for an empty list and
    // would let the picture be taken before the photos arrive. Tiles need only have left the
    // loading state. The condition also sets page, which the steps below use.
    waitFor(
        [&] {
            if (!(page = qobject_cast<AdminSettingsPage *>(panel.sectionPage())) || !page->isStarted() ||
                page->isLoading())
                return false;
            const auto tiles = page->aboutSection()->tiles();
            return tiles.size() == 6 &&
                   std::all_of(tiles.cbegin(), tiles.cend(),
                               [](const auto *tile) {
                                   return tile->state() !=
                                          features::admin::settings::PhotoTile::State::Loading;
                               }) &&
                   !page->adminsSection()->rows().isEmpty();
        },
        "the settings page");
    QTest::qWait(500); // the section's fade-in
    scene.save(QStringLiteral("40_settings_about_edit"), nullptr);

    // The page ends with the administrators: scrolled down, the chat controls show above them.
    scrollTo(page, page->adminsSection());
    scene.save(QStringLiteral("41_settings_chat_and_admins_edit"), nullptr);

    QTest::mouseClick(find<QPushButton>(page, "disableTimeRow"), Qt::LeftButton);
    QDialog *dialog = shownDialog(page, "timePicker");
    scene.save(QStringLiteral("42_dialog_time_picker"), dialog);
    closeDialog(dialog);

    // Opens the dialog by a direct call, which has to return while the dialog is open, or the wait
    // on the next line would not be reached.
    page->adminsSection()->openAddDialog();
    dialog = shownDialog(page, "addAdminDialog");
    scene.save(QStringLiteral("43_dialog_add_admin"), dialog);
    closeDialog(dialog);

    // Returns to view mode and to the top, both for this picture and for the scenes that follow on
    // the same panel.
    panel.editMode().setEditMode(false);
    page->scrollArea()->verticalScrollBar()->setValue(0);
    scene.save(QStringLiteral("44_settings_view"), nullptr);

    // The index error shows in the list's place; a page of its own over a store whose list fails.
    // The administrators' list is a query on users.
    MissingIndexStore failing(*scene.context.store,
                              QStringLiteral("The query requires an index. You can create it here: "
                                             "https://console.firebase.google.com/project/orvella/firestore/"
                                             "indexes?create_composite=users"));
    // A copy, so swapping the store leaves the application's own context as it was and nothing has
    // to be put back. The other services are still the shared ones.
    features::AppContext context = scene.context;
    context.store = &failing;
    core::SchoolDataService schoolData(failing);
    features::admin::AdminScope scope{context, panel.editMode(), *scene.context.schoolContext, schoolData};
    {
        // Declared in an inner block so that the window and the page inside it are destroyed
        // before the scope, the school data and the failing store they use.
        QWidget window;
        // Takes the main window's size, so the picture matches the size in its file name.
        window.resize(scene.panel.window()->size());
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *failingPage = new AdminSettingsPage(scope, &window);
        layout->addWidget(failingPage);
        window.show();
        // Only live queries fail in this store and its other calls go through, so the page itself
        // finishes loading while the administrators' list turns to its error.
        waitFor(
            [&] {
                return failingPage->isStarted() && !failingPage->isLoading() &&
                       failingPage->adminsSection()->list()->state() == ui::AsyncContent::State::Error;
            },
            "the admin list's index error");
        QTest::qWait(400);
        scrollTo(failingPage, failingPage->adminsSection());
        // The usual save would grab the application's main window, and this page stands in another
        // one.
        scene.saveWindow(QStringLiteral("45_settings_admins_index_error"), &window);
    }
}

} // namespace orvella::tools
