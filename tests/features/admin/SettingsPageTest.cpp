/*
 * Checks an administrator's settings page from click to stored data: the school's text and photos,
 * the scheduled chat lock and the list of administrators, plus the photo naming and tile image
 * loading beneath them. A page test usually seeds the settings document, sets the edit mode, opens
 * the page over the real store or a ControlledStore, acts through widgets or section methods, and
 * waits for idle before comparing document, storage and status line. Store settings and prepared
 * chooser or picker answers must be in place before the action that uses them. Expected values are
 * read back through the fixture, not through the page's own store, so a refusing store does not
 * hide what was kept.
 */
#include "SectionFixture.h"
#include "cloud/CloudError.h"
#include "cloud/ObjectStorage.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/LogCapture.h"
#include "core/state/UserProvider.h"
#include "features/admin/settings/AboutSchoolSection.h"
#include "features/admin/settings/AdminAccountRow.h"
#include "features/admin/settings/AdminAccountsSection.h"
#include "features/admin/settings/AdminSettingsPage.h"
#include "features/admin/settings/ChatControlsSection.h"
#include "features/admin/settings/PhotoStorage.h"
#include "features/admin/settings/PhotoTile.h"
#include "features/admin/settings/SettingsSession.h"
#include "features/admin/settings/SettingsTexts.h"
#include "features/admin/settings/StatusLine.h"
#include "features/admin/settings/TileImageSource.h"
#include "support/ForwardingDocumentStore.h"
#include "ui/AsyncContent.h"
#include "ui/FileChooser.h"
#include "ui/FormDialog.h"
#include "ui/Theme.h"
#include "ui/TimePicker.h"
#include "ui/ToggleSwitch.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

using namespace orvella;
using namespace orvella::features::admin;
using namespace orvella::features::admin::settings;
namespace field = orvella::model::field;

namespace {

// The id that SectionFixture::SetUp signs in with. It is also the id of the settings document and
// the folder name in photo storage, and storedObjects() spells the same folder out, so the three
// places have to change together.
const QString school = QStringLiteral("SCH");

// Counts the writes that reach the store and, on demand, refuses them, refuses the settings
// document's read, or fails the live list of administrators with a given error.
class ControlledStore final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Counts attempts, refused ones included: both write methods raise it before they look at
    // refuseWrites. A test that expects 0 therefore proves that no write was even tried, not
    // merely that none succeeded.
    int commits = 0;
    // Read at the moment of each write, so a test can open a page normally, switch this on for one
    // action and switch it off again for the next.
    bool refuseWrites = false;
    bool refuseSettingsRead = false;
    std::optional<cloud::CloudError> listError;

    // This is a coroutine, so the refusal does not leave the call itself: the exception is kept in
    // the returned task and is raised where the caller awaits it, as a failure of a real service
    // would be.
    QCoro::Task<cloud::DocumentSnapshot> getDocument(cloud::DocumentPath path) override
    {
        // The collection is compared, not the whole path, so the settings of any school are
        // refused while reads of other collections go on to the inner store. The path must be
        // looked at here, before it is moved away below.
        if (refuseSettingsRead && path.parent().id() == model::collection::schoolSettings)
            throw cloud::CloudError::unavailable(QStringLiteral("The service is currently unavailable."));
        auto reading = inner().getDocument(std::move(path));
        co_return co_await std::move(reading);
    }

    QCoro::Task<> commit(cloud::WriteBatch batch) override
    {
        // Must come before the refusal, or refused attempts would go uncounted.
        ++commits;
        if (refuseWrites)
            throw cloud::CloudError::unavailable(QStringLiteral("Writes are refused."));
        auto writing = inner().commit(std::move(batch));
        co_await std::move(writing);
    }

    // Adds one per call, whatever maxAttempts allows, and a refused call never runs the body. A
    // caller can thus write through a batch or a transaction and be counted and refused the same
    // way.
    QCoro::Task<> runTransaction(cloud::TransactionBody body, int maxAttempts = 5) override
    {
        ++commits;
        if (refuseWrites)
            throw cloud::CloudError::unavailable(QStringLiteral("Writes are refused."));
        auto running = ForwardingDocumentStore::runTransaction(std::move(body), maxAttempts);
        co_await std::move(running);
    }

    // With listError set, every query listener opened through this store fails, not just the one
    // for administrators. onNext is then dropped, so the listener gets no snapshot before its
    // error. The error must be set before the page opens, because a listener already passed to the
    // inner store is not touched.
    cloud::ListenerRegistration listenQuery(cloud::Query query, cloud::QuerySnapshotHandler onNext,
                                            cloud::ErrorHandler onError) override
    {
        if (!listError)
            return inner().listenQuery(std::move(query), std::move(onNext), std::move(onError));
        return failLater(std::move(onError), *listError);
    }
};

// Adds to SectionFixture the steps the page tests share: opening the page, waiting for its work to
// end, and seeding or reading the settings document, the files to choose and the photos in
// storage. The edit mode belongs to the fixture and starts off, so a test that writes turns it on
// itself.
class SettingsPageTest : public test::SectionFixture {
protected:
    bool processTasks() const override { return true; }

    void TearDown() override
    {
        // Prepared answers are static and outlive a test. One left unused here would be taken by
        // the next test that opens a chooser or a picker.
        ui::FileChooser::clearPreparedAnswers();
        ui::TimePicker::clearPreparedAnswers();
        SectionFixture::TearDown();
    }

    // Opens the page in a window of its own, over `decorated` or, when that is null, the real
    // store. Pointers to an earlier page or its sections are dead afterwards, since the previous
    // window is destroyed with everything in it.
    AdminSettingsPage *openPage(cloud::DocumentStore *decorated = nullptr)
    {
        // Has to come first: it builds the scope that the page is given on the next line, along
        // with a fresh cache, so a page opened a second time reads the document again instead of
        // what the last page had loaded.
        useStore(decorated);
        auto *page = show(new AdminSettingsPage(*m_scope, newWindow()));
        // A page that times out is still returned, as this is an EXPECT. Tests that depend on a
        // loaded state assert it themselves.
        EXPECT_TRUE(QTest::qWaitFor([page] { return page->isStarted() && !page->isLoading(); }, 3000));
        return page;
    }

    // Lets queued work finish, then waits up to five seconds for the page's session to have
    // neither a load nor an upload running. The page must still exist, so a test that deletes it
    // in mid-upload has to wait for something else, such as the message bar.
    void waitIdle(AdminSettingsPage *page)
    {
        EXPECT_TRUE(drain());
        EXPECT_TRUE(QTest::qWaitFor(
            [page] { return !page->session().isLoading() && !page->session().isUploading(); }, 5000));
    }

    void setSettings(cloud::ValueMap data)
    {
        setDocument(model::collection::schoolSettings, school, std::move(data));
    }
    cloud::DocumentSnapshot settings() { return document(model::collection::schoolSettings, school); }

    // An unset line reads as empty whatever its label holds, so a test can compare with the text
    // alone and need not ask isSet() first.
    static QString statusText(StatusLine *line) { return line->isSet() ? line->text() : QString(); }

    // A file in the test's folder: a picture of `size`, or the raw `bytes` when given.
    QString makeFile(const QString &name, QSize size, const QByteArray &bytes = {})
    {
        // `name` may hold a folder of its own: "other/Class Trip (2).png" ends up in chosen/other.
        // That is how two chosen files get the same file name, and why the folder is made from the
        // full path on the next line.
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("chosen/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A default QSize is -1 by -1 and so not valid, which is how passing {} selects the raw
        // bytes. A size of 0 by 0 counts as valid, yet gives a null image that cannot be saved, so
        // it would fail the check below.
        if (size.isValid()) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            EXPECT_TRUE(image.save(path, "PNG"));
        } else {
            // Opening for writing creates the file even if `bytes` is empty, which gives the
            // zero-length file the upload test needs. The file is flushed and closed when it goes
            // out of scope, before the path is returned.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        return path;
    }

    // A photo already in the school's storage, as an upload leaves it.
    QString storePhoto(const QString &objectName)
    {
        // Built with the same helper the production code has, so that the address returned below
        // leads back to this object when a photo is deleted. The content is always a 20 by 20 PNG,
        // even for names ending in .webp.
        const QString path = PhotoStorage::objectPath(school, objectName);
        QImage image(QSize(20, 20), QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        await(context().storage->putData(path, png, QString(), {}));
        return await(context().storage->downloadUrl(path));
    }

    // Full object paths, folder included, for this school alone. Photos of another school would
    // not show up in the counts.
    QStringList storedObjects()
    {
        return await(context().storage->list(QStringLiteral("school_uploads/SCH/")));
    }
};

// An entry of the photo list. An empty argument leaves its fields out altogether instead of
// storing empty strings, so photoMap({}, url) is an entry without an original, and comparisons of
// whole maps notice a field that should not be there. The second address fills both the shown and
// the thumbnail field.
cloud::ValueMap photoMap(const QString &originalUrl, const QString &url)
{
    cloud::ValueMap map;
    if (!originalUrl.isEmpty())
        map.insert(field::originalUrl, originalUrl);
    if (!url.isEmpty()) {
        map.insert(field::url, url);
        map.insert(field::thumbnailUrl, url);
    }
    return map;
}

} // namespace

TEST(SettingsPhotoNames, KeepThePrefixAndOnlyPlainCharacters)
{
    // Each character outside plain letters, digits, dots and hyphens becomes one underscore in
    // these cases: the five Kurdish letters give five, which follow the one that ends the prefix.
    // Dots stay, so "../../etc/passwd" turns into ".._.._etc_passwd", a single name with no folder
    // in it. The long name has 120 letters and keeps 95, which with ".jpeg" makes 100 characters,
    // so shortening spares the extension.
    const struct {
        QString chosen;
        QString expected;
    } cases[] = {
        {QStringLiteral("school.jpg"), QStringLiteral("about_school_1700_school.jpg")},
        {QStringLiteral("My Photo (1).PNG"), QStringLiteral("about_school_1700_My_Photo__1_.PNG")},
        {QStringLiteral("ئاوات-2026.webp"), QStringLiteral("about_school_1700______-2026.webp")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("about_school_1700_.._.._etc_passwd")},
        {QStringLiteral("a%2Fb?c#d.png"), QStringLiteral("about_school_1700_a_2Fb_c_d.png")},
        {QString(120, QLatin1Char('x')) + QStringLiteral(".jpeg"),
         QStringLiteral("about_school_1700_") + QString(95, QLatin1Char('x')) + QStringLiteral(".jpeg")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        EXPECT_EQ(PhotoStorage::objectName(c.chosen, 1700), c.expected);
    }
    // The object's path is found again from the address of either backend; foreign ones are refused.
    EXPECT_EQ(PhotoStorage::objectPathOf(
                  QStringLiteral("https://firebasestorage.googleapis.com/v0/b/demo.appspot.com/o/"
                                 "school_uploads%2FSCH%2Fabout_school_1_a.png?alt=media&token=t"),
                  school),
              QStringLiteral("school_uploads/SCH/about_school_1_a.png"));
    // The local backend's address holds the path with plain slashes after a folder of its own,
    // while the one above has it percent-encoded with a query behind it. Both must give the same
    // path, or deleting a photo would work on one backend and miss the file on the other.
    EXPECT_EQ(PhotoStorage::objectPathOf(
                  QStringLiteral("file:///data/storage/school_uploads/SCH/about_school_1_a.png"), school),
              QStringLiteral("school_uploads/SCH/about_school_1_a.png"));
    // The folder is the right one but the school is not. Returning a path here would let one
    // school's page remove another school's file.
    EXPECT_EQ(
        PhotoStorage::objectPathOf(QStringLiteral("file:///data/storage/school_uploads/ABC/x.png"), school),
        std::nullopt);
    EXPECT_EQ(PhotoStorage::objectPathOf(QStringLiteral("https://example.com/picture.png"), school),
              std::nullopt);
}

TEST(SettingsTileImages, WebPicturesComeFromTheDiskCacheAfterTheFirstDownload)
{
    QTemporaryDir cache;
    // An empty temporary folder makes the first load a real download. With a folder kept between
    // runs, a picture cached earlier could answer it and the count of requests would be 0.
    TileImageSource::setCacheFolder(cache.path());
    // Twice as wide as high, to show that the ratio is kept: the shorter side goes from 400 to 200
    // and the longer from 800 to 400, which is the 400 by 200 expected below.
    QImage picture(QSize(800, 400), QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int requests = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            ++requests;
            // The max-age marks the reply as fresh for an hour, so an HTTP cache may answer the
            // second round without asking the server again. The length must match the PNG bytes
            // exactly, as it tells the client where the body ends.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: max-age=3600\r\n"
                          "Content-Length: " +
                          QByteArray::number(png.size()) + "\r\nConnection: close\r\n\r\n" + png);
            // Closes the connection only after the pending bytes are written, so the picture is
            // not cut short.
            socket->disconnectFromHost();
        });
    });
    // Both rounds use this one address, port included. The port is picked by the system, and a
    // different one would make a different cache entry.
    const QString address = QStringLiteral("http://127.0.0.1:%1/photo.png").arg(server.serverPort());
    for (int round = 0; round < 2; ++round) {
        const QImage tile = await(TileImageSource::load(address));
        // Decoded no larger than the tile needs: its shorter side at the decoding size.
        EXPECT_EQ(tile.size(), QSize(400, 200));
    }
    // Two loads, one request: the second picture can only have come from the cache.
    EXPECT_EQ(requests, 1);
    // A scheme that is not supported ends in an exception from the awaited load, not in an empty
    // image.
    EXPECT_THROW(await(TileImageSource::load(QStringLiteral("ftp://127.0.0.1/x.png"))), std::exception);
}

TEST_F(SettingsPageTest, WithoutASchoolTheSettingsAreUnavailable)
{
    // SetUp has already loaded the school, so it is taken away again. This must happen before the
    // page opens, because the point is a page that starts without one.
    context().schoolContext->reset();
    m_editMode.setEditMode(true);
    AdminSettingsPage *page = openPage();
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("settingsUnavailable"))->isVisible());
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return lastMessage() == QString::fromUtf8(texts::schoolIdMissing.en); }, 1000));
    // Called directly, so the answer does not depend on whether the buttons can be clicked. Each
    // of the three calls must add one message, and in this order, since the texts are compared as
    // a list below.
    page->aboutSection()->saveInfo();
    page->chatSection()->saveChanges();
    page->adminsSection()->openAddDialog();
    ui::MessageBar *bar = ui::MessageBar::of(page);
    // One message from opening the page and three from the calls above make four. The first is
    // checked already and is skipped by mid(1).
    EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->history().size() == 4; }, 2000));
    EXPECT_EQ(bar->history().mid(1),
              (QStringList{QString::fromUtf8(texts::saveMissingConfiguration.en),
                           QString::fromUtf8(texts::saveMissingConfiguration.en),
                           QString::fromUtf8(texts::addAdminMissingConfiguration.en)}));
    EXPECT_TRUE(all(model::collection::schoolSettings).isEmpty());
}

TEST_F(SettingsPageTest, LegacyStringPhotosAreReadAsMapsAndWrittenBackAsMaps)
{
    const QString address = storePhoto(QStringLiteral("old.png"));
    // Four entries of different kinds: a bare address as older documents have it, a number, an
    // empty map and a complete map. The first and the last survive, which gives the two photos
    // expected below.
    setSettings({{field::aboutSchoolText, QStringLiteral("Our school")},
                 {field::aboutSchoolImageUrls, cloud::ValueArray{address, cloud::Value(42), cloud::ValueMap{},
                                                                 photoMap(address, address)}}});
    m_editMode.setEditMode(true);
    AdminSettingsPage *page = openPage();
    AboutSchoolSection *about = page->aboutSection();
    ASSERT_EQ(about->photos().size(), 2); // the number and the empty map are dropped
    // The bare address is used for the original, the shown picture and the thumbnail alike, so the
    // entry becomes equal to the complete map beside it.
    EXPECT_EQ(about->photos().first().fields(), photoMap(address, address));
    EXPECT_EQ(about->textField()->toPlainText(), QStringLiteral("Our school"));
    // Tiles load their pictures asynchronously, so the state is waited for. Shown also proves that
    // the address taken from the old string can really be loaded.
    EXPECT_TRUE(QTest::qWaitFor(
        [about] {
            return about->tiles().size() == 2 && about->tiles().first()->state() == PhotoTile::State::Shown;
        },
        3000));

    QTest::mouseClick(about->findChild<QPushButton *>(QStringLiteral("saveInfoButton")), Qt::LeftButton);
    waitIdle(page);
    // The save writes the list as the page holds it, so the unusable entries leave the document
    // too and the string is stored as a map from now on.
    const cloud::ValueArray stored = settings().value(field::aboutSchoolImageUrls).toArray();
    ASSERT_EQ(stored.size(), 2);
    for (const cloud::Value &entry : stored)
        EXPECT_EQ(entry, cloud::Value(photoMap(address, address)));
    EXPECT_EQ(statusText(about->status()), QString::fromUtf8(texts::aboutSaved.en));
}

TEST_F(SettingsPageTest, ADocumentWithOnlyChatFieldsLoadsEmptyAndItsFirstSaveAddsTheSchool)
{
    // The chat lock and the school's text share one document, so a document may exist without any
    // of the text section's fields. That has to load as an empty section, not as a failure.
    setSettings({{field::isScheduledChatLockEnabled, true},
                 {field::chatDisableTime, QStringLiteral("21:30")},
                 {field::chatEnableTime, QStringLiteral("06:15")}});
    m_editMode.setEditMode(true);
    AdminSettingsPage *page = openPage();
    EXPECT_TRUE(page->aboutSection()->textField()->toPlainText().isEmpty());
    EXPECT_TRUE(page->aboutSection()->photos().isEmpty());
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("noPhotosText"))->isVisible());
    EXPECT_TRUE(page->chatSection()->lockEnabled());
    EXPECT_EQ(page->chatSection()->disableTime(), QTime(21, 30));

    page->aboutSection()->textField()->setPlainText(QStringLiteral("  Founded in 1990.  "));
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("saveInfoButton")), Qt::LeftButton);
    waitIdle(page);
    const cloud::DocumentSnapshot stored = settings();
    // The seeded document had neither the school nor the setting type, so both come from this
    // save. The text is stored without the blanks around it.
    EXPECT_EQ(stored.value(field::schoolId), cloud::Value(school));
    EXPECT_EQ(stored.value(field::settingType), cloud::Value(QStringLiteral("about_school")));
    EXPECT_EQ(stored.value(field::aboutSchoolText), cloud::Value(QStringLiteral("Founded in 1990.")));
    EXPECT_EQ(stored.value(field::chatDisableTime), cloud::Value(QStringLiteral("21:30"))); // merged, kept
}

TEST_F(SettingsPageTest, StoredChatTimesAreReadLikeThis)
{
    // Three outcomes. "7:5" is split at the colon and read as 7 and 5. "2200", "25:00", "10:60"
    // and "-1:30" fall back to the default without a word; the 22:00 shown for "2200" is that
    // default, not a reading of the digits. "ab:cd" and "7:" have a part that is no number, so
    // they fall back too but also show the note.
    const struct {
        QString disable;
        QTime shown;
        bool unreadable;
    } cases[] = {
        {QStringLiteral("7:5"), QTime(7, 5), false},
        {QStringLiteral("2200"), QTime(22, 0), false},  // no ":" keeps the default
        {QStringLiteral("25:00"), QTime(22, 0), false}, // off the clock keeps the default
        {QStringLiteral("10:60"), QTime(22, 0), false},
        {QStringLiteral("-1:30"), QTime(22, 0), false},
        {QStringLiteral("ab:cd"), QTime(22, 0), true},
        {QStringLiteral("7:"), QTime(22, 0), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.disable.toStdString());
        setSettings({{field::aboutSchoolText, QStringLiteral("Text")},
                     {field::isScheduledChatLockEnabled, true},
                     {field::chatDisableTime, c.disable},
                     {field::chatEnableTime, QStringLiteral("06:00")}});
        // A new page for each case, with the fresh cache openPage() gives it, so no round can see
        // the time loaded in the round before.
        AdminSettingsPage *page = openPage();
        EXPECT_EQ(page->chatSection()->disableTime(), c.shown);
        EXPECT_EQ(page->chatSection()->enableTime(), QTime(6, 0));
        // An unreadable value is said, not a failed load: the page stays writable.
        EXPECT_FALSE(page->session().loadFailed());
        EXPECT_EQ(page->chatSection()->unreadableNote()->isVisible(), c.unreadable);
        EXPECT_EQ(page->aboutSection()->textField()->toPlainText(), QStringLiteral("Text"));
        EXPECT_TRUE(statusText(page->aboutSection()->status()).isEmpty());
    }
}

TEST_F(SettingsPageTest, AnUnreadableStoredValueShowsItsDefaultAndTheNextSaveRepairsIt)
{
    // Three fields are wrong in different ways: a number where text belongs, a text where a
    // boolean belongs, and a time without digits. The fourth is sound and must come through
    // untouched, which shows that fields are judged one by one.
    setSettings({{field::aboutSchoolText, 42},
                 {field::isScheduledChatLockEnabled, QStringLiteral("yes")},
                 {field::chatDisableTime, QStringLiteral("ab:cd")},
                 {field::chatEnableTime, QStringLiteral("06:30")}});
    m_editMode.setEditMode(true);
    AdminSettingsPage *page = openPage();
    ChatControlsSection *chat = page->chatSection();
    AboutSchoolSection *about = page->aboutSection();
    EXPECT_FALSE(chat->lockEnabled());
    EXPECT_EQ(chat->disableTime(), QTime(22, 0));
    EXPECT_EQ(chat->enableTime(), QTime(6, 30)) << "the readable field keeps its value";
    const QString note = chat->unreadableNote()->text();
    EXPECT_TRUE(chat->unreadableNote()->isVisible());
    EXPECT_TRUE(note.contains(QStringLiteral("ab:cd")) && note.contains(QStringLiteral("yes")))
        << note.toStdString();
    EXPECT_TRUE(about->unreadableNote()->isVisible());
    EXPECT_TRUE(about->unreadableNote()->text().contains(QStringLiteral("42")));
    // These stay enabled in spite of the bad values, because saving is the way to repair them.
    // After a failed load the same controls are disabled.
    for (const char *name : {"saveInfoButton", "addPhotosButton", "chatLockSwitch"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(page->findChild<QAbstractButton *>(QString::fromLatin1(name))->isEnabled());
    }

    // Each section's save stores sound values in place of its unreadable ones, and leaves the other's.
    about->textField()->setPlainText(QStringLiteral("About us"));
    // Saves the text section alone. The chat time is still "ab:cd" afterwards, and its note stays
    // up while the text section's goes.
    about->saveInfo();
    waitIdle(page);
    EXPECT_EQ(settings().value(field::aboutSchoolText).toString(), QStringLiteral("About us"));
    EXPECT_EQ(settings().value(field::chatDisableTime).toString(), QStringLiteral("ab:cd"));
    EXPECT_FALSE(about->unreadableNote()->isVisible());
    EXPECT_TRUE(chat->unreadableNote()->isVisible());
    // Changing the lock saves at once and writes the three chat fields together, as shown on
    // screen: true for the lock, the default 22:00 in place of "ab:cd", and 06:30 as it was.
    chat->setLockEnabled(true);
    waitIdle(page);
    EXPECT_EQ(statusText(chat->status()), QString::fromUtf8(texts::chatSaved.en));
    EXPECT_EQ(settings().value(field::isScheduledChatLockEnabled), cloud::Value(true));
    EXPECT_EQ(settings().value(field::chatDisableTime).toString(), QStringLiteral("22:00"));
    EXPECT_EQ(settings().value(field::chatEnableTime).toString(), QStringLiteral("06:30"));
    EXPECT_FALSE(chat->unreadableNote()->isVisible());

    // Reads the document anew, so the missing notes prove that the stored values are sound and not
    // just that the notes were hidden. The sections used above are gone after this call.
    AdminSettingsPage *again = openPage();
    EXPECT_FALSE(again->chatSection()->unreadableNote()->isVisible());
    EXPECT_FALSE(again->aboutSection()->unreadableNote()->isVisible());
}

TEST_F(SettingsPageTest, AFailedLoadKeepsEveryWriteDisabled)
{
    const QString address = storePhoto(QStringLiteral("kept.png"));
    setSettings({{field::aboutSchoolImageUrls, cloud::ValueArray{photoMap(address, address)}}});
    // The local variable hides the fixture's store() method, hence the this-> needed to reach the
    // real store underneath.
    ControlledStore store(this->store());
    // Set before the page opens, since the read to be refused is part of loading. Writes are not
    // refused, so a commit of 0 below is the page's own restraint.
    store.refuseSettingsRead = true;
    m_editMode.setEditMode(true);
    AdminSettingsPage *page = openPage(&store);
    ASSERT_TRUE(page->session().loadFailed());
    EXPECT_TRUE(page->aboutSection()->status()->isFailure());
    EXPECT_TRUE(
        statusText(page->aboutSection()->status()).startsWith(QStringLiteral("Error loading data: ")));
    // If saving were possible now, the empty lists on the screen would replace the photo that the
    // page failed to read.
    for (const char *name : {"saveInfoButton", "addPhotosButton", "chatLockSwitch", "saveChatButton"}) {
        SCOPED_TRACE(name);
        auto *button = page->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
    }
    // Asked directly, the operations still write nothing.
    page->aboutSection()->saveInfo();
    page->aboutSection()->addPhotos();
    page->chatSection()->setLockEnabled(true);
    // Gives a write that was wrongly started the time to reach the store, so that the count below
    // means something.
    ASSERT_TRUE(drain());
    EXPECT_EQ(store.commits, 0);
    EXPECT_EQ(settings().value(field::aboutSchoolImageUrls).toArray().size(), 1);
    // The list of administrators does not depend on the document.
    EXPECT_TRUE(page->adminsSection()->addButton()->isEnabled());
}

TEST_F(SettingsPageTest, UploadsTheFilesWithContentAndCountsThem)
{
    ControlledStore store(this->store());
    m_editMode.setEditMode(true);
    AdminSettingsPage *page = openPage(&store);
    // Of the four chosen files the empty one is skipped, and the one that is no picture is still
    // uploaded, only without dimensions. That leaves three uploads in the order chosen: the first
    // picture, the undecodable file and the picture of the same name.
    const QString picture = makeFile(QStringLiteral("Class Trip (2).png"), QSize(40, 30));
    const QString empty = makeFile(QStringLiteral("empty.png"), {}, QByteArray());
    const QString undecodable = makeFile(QStringLiteral("notes.png"), {}, QByteArrayLiteral("not a picture"));
    // Same name, another folder, the same millisecond (the clock stands still): still its own object.
    const QString sameName = makeFile(QStringLiteral("other/Class Trip (2).png"), QSize(10, 10));
    ui::FileChooser::answerNextWith({picture, empty, undecodable, sameName});
    const core::log::LogCapture log;
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("addPhotosButton")), Qt::LeftButton);
    // The page stays visible while files upload.
    EXPECT_TRUE(page->session().isUploading());
    EXPECT_TRUE(page->scrollArea()->isVisible());
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("uploadingRow"))->isVisible());
    // One bar for each chosen file, the empty one included, because it is left out only later.
    EXPECT_EQ(page->findChildren<QProgressBar *>(QStringLiteral("uploadProgress")).size(), 4);
    waitIdle(page);

    AboutSchoolSection *about = page->aboutSection();
    EXPECT_EQ(statusText(about->status()), QStringLiteral("3 image(s) uploaded and info saved."));
    EXPECT_FALSE(about->status()->isFailure());
    // The three photos are recorded by a single write, not one write per file.
    EXPECT_EQ(store.commits, 1);
    const cloud::ValueArray stored = settings().value(field::aboutSchoolImageUrls).toArray();
    ASSERT_EQ(stored.size(), 3);
    const cloud::ValueMap first = stored.at(0).toMap();
    const cloud::ValueMap second = stored.at(1).toMap();
    EXPECT_EQ(first.value(field::width), cloud::Value(40));
    EXPECT_EQ(first.value(field::height), cloud::Value(30));
    EXPECT_TRUE(second.value(field::width).isNull());
    // The key must be there with a null value. A missing key would also read as null, so the first
    // check alone could not tell the two apart.
    EXPECT_TRUE(second.contains(field::height) && second.value(field::height).isNull());
    // The digits are the time, which the test does not fix here. The blank and the two brackets of
    // "Class Trip (2).png" have become underscores.
    const QRegularExpression name(QStringLiteral("^about_school_\\d+_Class_Trip__2_\\.png$"));
    EXPECT_TRUE(name.match(first.value(field::fileName).toString()).hasMatch())
        << first.value(field::fileName).toString().toStdString();
    EXPECT_EQ(first.value(field::url), first.value(field::originalUrl));
    EXPECT_EQ(first.value(field::thumbnailUrl), first.value(field::originalUrl));
    EXPECT_EQ(storedObjects().size(), 3);
    // Entry 2 is the file from the other folder. If the two names had clashed, the later upload
    // would have overwritten the first and both entries would show the same picture.
    EXPECT_NE(stored.at(2).toMap().value(field::originalUrl), first.value(field::originalUrl));
    EXPECT_TRUE(QTest::qWaitFor([about] { return about->tiles().size() == 3; }, 3000));

    // A cancelled chooser uploads nothing.
    ui::FileChooser::answerNextWith({});
    // The answer prepared above is an empty list, which stands for a chooser closed without a
    // choice. It changes the status but writes nothing, so the count stays at 1.
    page->aboutSection()->addPhotos();
    waitIdle(page);
    EXPECT_EQ(statusText(about->status()), QString::fromUtf8(texts::noImagesSelected.en));
    EXPECT_EQ(store.commits, 1);
}

TEST_F(SettingsPageTest, AnUploadWhosePageWasLeftIsRecordedOrRemovedAndTold)
{
    struct Case {
        const char *name;
        bool refuseWrites;
        int listed;  // photo entries in the document afterwards
        int objects; // files in storage afterwards
        QString message;
    };
    // The document starts with one photo and the upload adds two, so success gives 3 entries and 3
    // files. When the write is refused, the two new files are removed again and 1 of each is left.
    // In neither case may a file remain that no entry lists.
    const QList<Case> cases = {
        {"recorded beside the photo already there", false, 3, 3,
         QStringLiteral("2 image(s) uploaded and info saved.")},
        {"not recorded: its files go", true, 1, 1,
         QStringLiteral(
             "The photo upload could not be finished and its files were removed: Writes are refused.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both rounds share one storage, so the files of the first are removed to let the second
        // start counting from nothing.
        for (const QString &object : storedObjects())
            await(context().storage->remove(object));
        const QString kept = storePhoto(QStringLiteral("kept.png"));
        setSettings({{field::aboutSchoolText, QStringLiteral("Text")},
                     {field::aboutSchoolImageUrls, cloud::ValueArray{photoMap(kept, kept)}}});
        ControlledStore store(this->store());
        m_editMode.setEditMode(true);
        AdminSettingsPage *page = openPage(&store);
        // Switched on after the page has opened, so the page loads in the same way in both rounds
        // and just the recording of the upload fails.
        store.refuseWrites = c.refuseWrites;
        ui::FileChooser::answerNextWith(
            {makeFile(QStringLiteral("a.png"), QSize(8, 8)), makeFile(QStringLiteral("b.png"), QSize(9, 9))});
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("addPhotosButton")), Qt::LeftButton);
        // An upload that had already ended would make the deletion below prove nothing, so the
        // round stops here if it is not running.
        ASSERT_TRUE(page->session().isUploading());
        // The page goes but its window stays, and the message bar belongs to the window. That is
        // where the result is told, and waiting on the page's session is no longer possible.
        delete page; // the administrator goes to another section

        ASSERT_TRUE(QTest::qWaitFor([&] { return lastMessage() == c.message; }, 5000))
            << lastMessage().toStdString();
        const cloud::ValueArray listed = settings().value(field::aboutSchoolImageUrls).toArray();
        EXPECT_EQ(listed.size(), c.listed);
        // The photo that was there keeps its place at the front: uploads are added to the stored
        // list and do not replace it.
        EXPECT_EQ(listed.value(0).toMap().value(field::originalUrl).toString(), kept);
        EXPECT_EQ(settings().value(field::aboutSchoolText).toString(), QStringLiteral("Text"));
        EXPECT_EQ(storedObjects().size(), c.objects);
        for (const cloud::Value &entry : listed) {
            const auto path =
                PhotoStorage::objectPathOf(entry.toMap().value(field::originalUrl).toString(), school);
            ASSERT_TRUE(path.has_value());
            EXPECT_TRUE(storedObjects().contains(*path)) << "every listed photo has its file";
        }
    }
}

TEST_F(SettingsPageTest, DeletingAPhotoSavesFirstAndRemovesItsFilesOnlyAfterwards)
{
    // One photo has three files: the original and its medium and thumbnail versions. With the
    // second photo's single file that makes the 4 counted below.
    const QString original = storePhoto(QStringLiteral("about_school_1_a.png"));
    storePhoto(QStringLiteral("about_school_1_a_medium.webp"));
    storePhoto(QStringLiteral("about_school_1_a_thumb.webp"));
    const QString other = storePhoto(QStringLiteral("about_school_2_b.png"));
    setSettings({{field::aboutSchoolText, QStringLiteral("Saved text")},
                 {field::aboutSchoolImageUrls,
                  cloud::ValueArray{photoMap(original, original), photoMap(other, other)}}});
    ControlledStore store(this->store());
    m_editMode.setEditMode(true);
    AdminSettingsPage *page = openPage(&store);
    AboutSchoolSection *about = page->aboutSection();
    ASSERT_EQ(about->tiles().size(), 2);
    // Typed but not saved, to see what becomes of it when the removal of a photo writes the
    // document.
    about->textField()->setPlainText(QStringLiteral("Unsaved text"));
    // The failure is red in a language whose words say nothing of "error".
    context().localeProvider->setLocale(QStringLiteral("ku"));

    // The write fails, so the files must still be there. If they went first, the document would go
    // on listing a photo whose files no longer exist.
    store.refuseWrites = true;
    QTest::mouseClick(about->tiles().first()->deleteButton(), Qt::LeftButton);
    waitIdle(page);
    EXPECT_EQ(storedObjects().size(), 4); // nothing deleted
    EXPECT_EQ(about->photos().size(), 2); // the screen matches the document
    EXPECT_TRUE(about->status()->isFailure());
    // The colour has to follow from the failure flag. Picking it by searching the text for a word
    // would fail here, as the text is Kurdish.
    EXPECT_EQ(about->status()->palette().color(QPalette::WindowText), ui::Theme::error);
    // Leaves out the first letter so that "Error" and "error" are both caught.
    EXPECT_FALSE(statusText(about->status()).contains(QStringLiteral("rror")));

    store.refuseWrites = false;
    QTest::mouseClick(about->tiles().first()->deleteButton(), Qt::LeftButton);
    waitIdle(page);
    EXPECT_FALSE(about->status()->isFailure());
    EXPECT_NE(about->status()->palette().color(QPalette::WindowText), ui::Theme::error);
    EXPECT_EQ(statusText(about->status()), QString::fromUtf8(texts::imageRemoved.ku));
    const cloud::DocumentSnapshot stored = settings();
    EXPECT_EQ(stored.value(field::aboutSchoolImageUrls),
              cloud::Value(cloud::ValueArray{photoMap(other, other)}));
    // Removing a photo saves the section as it stands, so the text typed above is stored with it.
    EXPECT_EQ(stored.value(field::aboutSchoolText), cloud::Value(QStringLiteral("Unsaved text")));
    // The medium and thumbnail files are gone too, although the entry held nothing but the address
    // of the original: they are found from its name.
    EXPECT_EQ(storedObjects(), QStringList{QStringLiteral("school_uploads/SCH/about_school_2_b.png")});
}

TEST_F(SettingsPageTest, DeletingAnEntryWithoutOriginalLeavesOtherEntriesWithoutOne)
{
    const QString shown = storePhoto(QStringLiteral("legacy.png"));
    const QString second = storePhoto(QStringLiteral("second.png"));
    // An entry with a file name but no address. It gets no tile, yet it must stay in the document,
    // unlike the empty map of a legacy list, which is dropped.
    const cloud::ValueMap bare{{field::fileName, QStringLiteral("unknown.png")}};
    setSettings(
        {{field::aboutSchoolImageUrls, cloud::ValueArray{photoMap({}, shown), photoMap({}, second), bare}}});
    m_editMode.setEditMode(true);
    AdminSettingsPage *page = openPage();
    AboutSchoolSection *about = page->aboutSection();
    ASSERT_EQ(about->tiles().size(), 2); // the bare entry has nothing to show
    QTest::mouseClick(about->tiles().first()->deleteButton(), Qt::LeftButton);
    waitIdle(page);
    // None of the three entries has an original. Matching entries by that field would find them
    // all equal and delete the whole list, so just the one whose button was clicked may go.
    EXPECT_EQ(settings().value(field::aboutSchoolImageUrls),
              cloud::Value(cloud::ValueArray{photoMap({}, second), bare}));
    // With no original to go by, the file is found from the address the tile shows.
    EXPECT_EQ(storedObjects(), QStringList{QStringLiteral("school_uploads/SCH/second.png")});
}

TEST_F(SettingsPageTest, SaveInfoWritesOnceHoweverOftenClicked)
{
    ControlledStore store(this->store());
    m_editMode.setEditMode(true);
    AdminSettingsPage *page = openPage(&store);
    auto *save = page->findChild<QPushButton *>(QStringLiteral("saveInfoButton"));
    // Three requests follow each other before the first save has been waited for. The direct call
    // matters because a disabled button would stop the clicks but not the method.
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    page->aboutSection()->saveInfo();
    waitIdle(page);
    EXPECT_EQ(store.commits, 1);
}

TEST_F(SettingsPageTest, ViewModeDisablesTheSectionsControls)
{
    const QString address = storePhoto(QStringLiteral("view.png"));
    setSettings({{field::aboutSchoolImageUrls, cloud::ValueArray{photoMap(address, address)}},
                 {field::isScheduledChatLockEnabled, true}});
    // Opened without turning the edit mode on, so the page starts in view mode. The stored photo
    // and the enabled lock are there to give it a delete button and a save button to hold back.
    AdminSettingsPage *page = openPage();
    EXPECT_FALSE(page->aboutSection()->textField()->isEnabled());
    EXPECT_FALSE(page->aboutSection()->tiles().first()->deleteButton()->isVisible());
    for (const char *name :
         {"saveInfoButton", "addPhotosButton", "chatLockSwitch", "saveChatButton", "addAdminButton"})
        EXPECT_FALSE(page->findChild<QAbstractButton *>(QString::fromLatin1(name))->isEnabled()) << name;
    // Switched while the page is open, and checked at once without waiting: the controls must
    // follow the mode directly and not need a reload.
    m_editMode.setEditMode(true);
    EXPECT_TRUE(page->aboutSection()->tiles().first()->deleteButton()->isVisible());
    EXPECT_TRUE(page->findChild<QPushButton *>(QStringLiteral("saveChatButton"))->isEnabled());
}

TEST_F(SettingsPageTest, TheChatLockIsSavedAndTheUserHolderFollowsIt)
{
    setSettings({{field::aboutSchoolText, QStringLiteral("Kept")}});
    m_editMode.setEditMode(true);
    AdminSettingsPage *page = openPage();
    ChatControlsSection *chat = page->chatSection();
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("chatTimes"))->isVisible());

    // Switching on stores the untouched defaults at once.
    QTest::mouseClick(chat->lockSwitch(), Qt::LeftButton);
    waitIdle(page);
    cloud::DocumentSnapshot stored = settings();
    // The lock, both default times and the school come from one click, while the text that was
    // there stays, because the save merges into the document.
    EXPECT_EQ(stored.value(field::isScheduledChatLockEnabled), cloud::Value(true));
    EXPECT_EQ(stored.value(field::chatDisableTime), cloud::Value(QStringLiteral("22:00")));
    EXPECT_EQ(stored.value(field::chatEnableTime), cloud::Value(QStringLiteral("07:00")));
    EXPECT_EQ(stored.value(field::aboutSchoolText), cloud::Value(QStringLiteral("Kept")));
    EXPECT_EQ(stored.value(field::schoolId), cloud::Value(school)) << "the merge marks the school";
    EXPECT_EQ(statusText(chat->status()), QString::fromUtf8(texts::chatSaved.en));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("chatTimes"))->isVisible());

    // Picked times wait for "Save Changes"; a cancelled picker changes nothing. It is 10:30.
    ui::TimePicker::answerNextWith(QTime(7, 5));
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("disableTimeRow")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([chat] { return chat->disableTime() == QTime(7, 5); }, 1000));
    // An empty answer is a cancelled picker. The drain after the click lets it finish before the
    // next answer is prepared, so the two clicks on the same row cannot take each other's answer.
    ui::TimePicker::answerNextWith(std::nullopt);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("enableTimeRow")), Qt::LeftButton);
    ASSERT_TRUE(drain());
    ui::TimePicker::answerNextWith(QTime(11, 0));
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("enableTimeRow")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([chat] { return chat->enableTime() == QTime(11, 0); }, 1000));
    // The picked times are on the screen but the document still says 22:00. At 10:30 the stored
    // span from 22:00 to 07:00 does not lock the chat, although the picked one from 7:05 to 11:00
    // would, so the check of the user holder below shows that it goes by the document.
    EXPECT_EQ(settings().value(field::chatDisableTime), cloud::Value(QStringLiteral("22:00")));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("disableTimeValue"))->text(),
              QStringLiteral("7:05 AM"));
    EXPECT_FALSE(context().userProvider->isChatLocked());

    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("saveChatButton")), Qt::LeftButton);
    waitIdle(page);
    // Stored with two digits for the hour on a 24-hour clock, whereas the row shows "7:05 AM".
    EXPECT_EQ(settings().value(field::chatDisableTime), cloud::Value(QStringLiteral("07:05")));
    EXPECT_EQ(settings().value(field::chatEnableTime), cloud::Value(QStringLiteral("11:00")));
    // 10:30 now lies between the stored 07:05 and 11:00. The holder learns of the change from the
    // store and not from the page, so it needs a moment.
    EXPECT_TRUE(QTest::qWaitFor([this] { return context().userProvider->isChatLocked(); }, 3000));

    // Switching off saves at once and hides the times.
    QTest::mouseClick(chat->lockSwitch(), Qt::LeftButton);
    waitIdle(page);
    EXPECT_EQ(settings().value(field::isScheduledChatLockEnabled), cloud::Value(false));
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("chatTimes"))->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !context().userProvider->isChatLocked(); }, 3000));
}

TEST_F(SettingsPageTest, AdministratorsAreListedWithTheOwnRowMarked)
{
    // Of the three accounts added here, one belongs in the list: the second is an administrator of
    // another school and the third is a teacher of this one. With the signed-in administrator that
    // makes two rows.
    setDocument(model::collection::users, QStringLiteral("other-admin"),
                {{field::role, model::role::admin},
                 {field::schoolId, school},
                 {field::fullName, QStringLiteral("Aram Admin")},
                 {field::email, QStringLiteral("aram@school.test")},
                 {field::department, QStringLiteral("Primary")}});
    setDocument(model::collection::users, QStringLiteral("elsewhere"),
                {{field::role, model::role::admin},
                 {field::schoolId, QStringLiteral("ABC")},
                 {field::fullName, QStringLiteral("Other School")}});
    setDocument(model::collection::users, QStringLiteral("teacher"),
                {{field::role, model::role::teacher},
                 {field::schoolId, school},
                 {field::fullName, QStringLiteral("Teacher")}});
    AdminSettingsPage *page = openPage();
    AdminAccountsSection *admins = page->adminsSection();
    ASSERT_TRUE(QTest::qWaitFor([admins] { return admins->rows().size() == 2; }, 3000));
    const auto nameOf = [](AdminAccountRow *row) {
        return row->findChild<QLabel *>(QStringLiteral("adminName"))->text();
    };
    EXPECT_EQ(nameOf(admins->rows().at(0)), QStringLiteral("Aram Admin"));
    EXPECT_EQ(nameOf(admins->rows().at(1)), QStringLiteral("Dana Admin"));
    // The marker exists just on the signed-in account's row; on others the label is absent, not
    // hidden, which is why the search must return null.
    EXPECT_EQ(admins->rows().at(0)->findChild<QLabel *>(QStringLiteral("selfMarker")), nullptr);
    auto *marker = admins->rows().at(1)->findChild<QLabel *>(QStringLiteral("selfMarker"));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->text(), QStringLiteral(" (You)"));
    EXPECT_TRUE(marker->font().bold());
    // E-mail addresses only in edit mode; a missing department reads N/A.
    EXPECT_EQ(admins->rows().at(0)->findChild<QLabel *>(QStringLiteral("adminEmail")), nullptr);
    EXPECT_EQ(admins->rows().at(1)->findChild<QLabel *>(QStringLiteral("adminDepartment"))->text(),
              QStringLiteral("Department: N/A"));
    m_editMode.setEditMode(true);
    // The rows are fetched again and not kept from before, since the e-mail label that was missing
    // in view mode must now exist.
    ASSERT_EQ(admins->rows().size(), 2);
    EXPECT_EQ(admins->rows().at(0)->findChild<QLabel *>(QStringLiteral("adminEmail"))->text(),
              QStringLiteral("Email: aram@school.test"));
}

TEST_F(SettingsPageTest, AddAdminWritesOneRequestAndTheNewAdminAppears)
{
    m_editMode.setEditMode(true);
    AdminSettingsPage *page = openPage();
    AdminAccountsSection *admins = page->adminsSection();
    ASSERT_TRUE(QTest::qWaitFor([admins] { return admins->rows().size() == 1; }, 3000));

    QTest::mouseClick(admins->addButton(), Qt::LeftButton);
    auto *dialog = waitForDialog<ui::FormDialog>(page, "addAdminDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>(QStringLiteral("adminNameField"))
        ->setText(QStringLiteral("  Zhilwan Admin "));
    // Has an @ but no dot after it, which is enough to be refused. The dialog must stay open with
    // its fields filled and no request may be written, so the address alone is corrected below.
    dialog->findChild<QLineEdit *>(QStringLiteral("adminEmailField"))
        ->setText(QStringLiteral("zhilwan@school"));
    dialog->findChild<QLineEdit *>(QStringLiteral("adminDepartmentField"))->setText(QStringLiteral("KG"));
    auto *save = dialog->findChild<QPushButton *>(QStringLiteral("saveAdminButton"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return lastMessage() == QString::fromUtf8(texts::invalidEmail.en); }, 2000));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(all(model::collection::userCreationTasks).isEmpty());

    dialog->findChild<QLineEdit *>(QStringLiteral("adminEmailField"))
        ->setText(QStringLiteral("zhilwan@school.test"));
    // Two clicks and a direct submit() in a row, to be answered with a single request. A second
    // one would ask for the same account twice.
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    dialog->submit();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return lastMessage() == QString::fromUtf8(texts::adminRequestSent.en); }, 3000));
    const QList<cloud::DocumentSnapshot> tasks = all(model::collection::userCreationTasks);
    ASSERT_EQ(tasks.size(), 1);
    // The blanks typed around the name are gone.
    EXPECT_EQ(tasks.first().value(field::fullName), cloud::Value(QStringLiteral("Zhilwan Admin")));
    EXPECT_EQ(tasks.first().value(field::email), cloud::Value(QStringLiteral("zhilwan@school.test")));
    EXPECT_EQ(tasks.first().value(field::role), cloud::Value(model::role::admin));
    EXPECT_EQ(tasks.first().value(field::department), cloud::Value(QStringLiteral("KG")));
    EXPECT_EQ(tasks.first().value(field::schoolId), cloud::Value(school));
    // The local backend carries the request out and the live list shows the new account.
    ASSERT_TRUE(QTest::qWaitFor([admins] { return admins->rows().size() == 2; }, 5000));
    EXPECT_EQ(admins->rows().at(1)->findChild<QLabel *>(QStringLiteral("adminName"))->text(),
              QStringLiteral("Zhilwan Admin"));
    // The new administrator signs in with the temporary password the dialog showed.
    const cloud::AuthUser user =
        await(context().auth->signIn(QStringLiteral("zhilwan@school.test"), QStringLiteral("Temp-Pass-1")));
    EXPECT_EQ(document(model::collection::users, user.uid).value(field::role),
              cloud::Value(model::role::admin));
}

TEST_F(SettingsPageTest, AFailingAdminListShowsTheIndexTextOrTheGeneralOne)
{
    // A failed precondition is shown with its code and message and can be selected, so that the
    // text can be copied. Any other code, here unavailable, gives a general text with no details,
    // which need not be selectable.
    const struct {
        cloud::CloudError error;
        QString shown;
        bool selectable;
    } cases[] = {
        {cloud::CloudError::failedPrecondition(QStringLiteral("The query requires an index.")),
         QStringLiteral(
             "Error: Missing Firestore index for Admins. A Firestore index is required for this query. "
             "Please check the debug console for a link to create it.\nDetails: failed-precondition: "
             "The query requires an index."),
         true},
        {cloud::CloudError::unavailable(QStringLiteral("Offline.")),
         QStringLiteral("An error occurred fetching admins. Check console."), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.code().toStdString());
        ControlledStore store(this->store());
        // Has to be set before the page opens its live list; the error is passed on when the
        // listener is registered.
        store.listError = c.error;
        // Created before the page, because the line it has to catch is logged while the list is
        // failing. It is expected for both errors, so the details left out of the general text can
        // still be found in the log.
        const core::log::LogCapture log;
        AdminSettingsPage *page = openPage(&store);
        ui::AsyncContent *list = page->adminsSection()->list();
        ASSERT_TRUE(
            QTest::qWaitFor([list] { return list->state() == ui::AsyncContent::State::Error; }, 3000));
        EXPECT_EQ(list->errorText(), c.shown);
        const auto *message = list->findChild<QLabel *>(QStringLiteral("asyncMessage"));
        EXPECT_EQ(message->textInteractionFlags().testFlag(Qt::TextSelectableByMouse), c.selectable);
        EXPECT_TRUE(log.contains(QStringLiteral(" Firestore Stream Error for Admins List: ")));
        // The store is local to this round and ends with it, so the page that uses it has to go
        // first.
        m_window.reset();
    }
}
