/*
 * Builds the form for a school's descriptive text and photos, and runs its saves, uploads and
 * deletions as coroutines. A click first passes a check of the session and the edit mode, then
 * starts a detached task. save() and remove() both store through write(), and upload() ends in
 * save() once the files are in storage. The tasks share m_photos, from which rebuildTiles() makes
 * the tiles, and the session, whose state redraw() turns into enabled buttons and visible rows.
 * save(), upload() and remove() test a guard after their waits, because the section may have been
 * destroyed meanwhile.
 */
#include "AboutSchoolSection.h"

#include "PhotoStorage.h"
#include "PhotoTile.h"
#include "PictureFile.h"
#include "SectionHeading.h"
#include "SettingsSession.h"
#include "SettingsTexts.h"
#include "StatusLine.h"
#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "cloud/ObjectStorage.h"
#include "core/async/Detached.h"
#include "core/async/Guard.h"
#include "core/l10n/FailureText.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"
#include "features/admin/EditModeProvider.h"
#include "ui/FileChooser.h"
#include "ui/FlowLayout.h"
#include "ui/MessageBar.h"
#include "ui/ProgressRing.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace orvella::features::admin::settings {

namespace {

const QString context = QStringLiteral("AboutSchoolSection");

// The school's id is also the document's id, so a school has exactly one settings document in the
// collection.
cloud::DocumentPath settingsPath(const QString &schoolId)
{
    return cloud::CollectionPath::parse(model::collection::schoolSettings).document(schoolId);
}

} // namespace

AboutSchoolSection::AboutSchoolSection(AdminScope &scope, SettingsSession &session, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_session(session),
      m_texts(new ui::TextBinder(*scope.app.localeProvider, this))
{
    setObjectName(QStringLiteral("aboutSchoolSection"));
    // redraw() reads the widgets created here, so build() has to come before it is registered.
    build();
    m_texts->onChange([this] { redraw(); });
}

AboutSchoolSection::~AboutSchoolSection() = default;

void AboutSchoolSection::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    addSectionHeading(layout, *m_texts, texts::aboutHeading);

    auto *textLabel = new QLabel(this);
    m_texts->bind(textLabel, texts::descriptiveText);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("aboutTextField"));
    const int line = m_text->fontMetrics().lineSpacing();
    // The frame on both sides, the document's margin and 4 spare pixels are added to the bare line
    // heights. With a line spacing of 16, a frame of 1 and a margin of 4 this is 2 * (1 + 4) + 4 =
    // 14, so the field is between 6 * 16 + 14 = 110 and 10 * 16 + 14 = 174 pixels high.
    const int frame = 2 * (m_text->frameWidth() + int(m_text->document()->documentMargin())) + 4;
    m_text->setMinimumHeight(6 * line + frame);
    m_text->setMaximumHeight(10 * line + frame);
    m_texts->onChange([this] { m_text->setPlaceholderText(m_texts->text(texts::descriptiveHint)); });
    layout->addWidget(textLabel);
    layout->addWidget(m_text);

    auto *photosLabel = new QLabel(this);
    ui::Theme::setTextRole(photosLabel, "heading");
    m_texts->bind(photosLabel, texts::schoolPhotos);
    layout->addWidget(photosLabel);
    m_noPhotos = new QLabel(this);
    m_noPhotos->setObjectName(QStringLiteral("noPhotosText"));
    ui::Theme::setTextRole(m_noPhotos, "muted");
    QFont italic = m_noPhotos->font();
    italic.setItalic(true);
    m_noPhotos->setFont(italic);
    m_texts->bind(m_noPhotos, texts::noPhotos);
    layout->addWidget(m_noPhotos);
    m_tileArea = new QWidget(this);
    m_tileArea->setObjectName(QStringLiteral("photoTiles"));
    m_tileLayout = new ui::FlowLayout(m_tileArea, 10);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tileArea);

    m_uploadingRow = new QWidget(this);
    m_uploadingRow->setObjectName(QStringLiteral("uploadingRow"));
    auto *uploadingLine = new QHBoxLayout;
    auto *ring = new ui::ProgressRing(m_uploadingRow);
    ring->setFixedSize(20, 20);
    auto *uploadingText = new QLabel(m_uploadingRow);
    m_texts->bind(uploadingText, texts::uploading);
    uploadingLine->addWidget(ring);
    uploadingLine->addWidget(uploadingText);
    uploadingLine->addStretch();
    m_progressLayout = new QVBoxLayout;
    m_progressLayout->setSpacing(4);
    auto *uploadingLayout = new QVBoxLayout(m_uploadingRow);
    uploadingLayout->setContentsMargins(0, 0, 0, 0);
    uploadingLayout->addLayout(uploadingLine);
    uploadingLayout->addLayout(m_progressLayout);
    // The row starts hidden and fully transparent, so the first fade-in has 0 to start from.
    m_uploadingRow->hide();
    auto *rowOpacity = new QGraphicsOpacityEffect(m_uploadingRow);
    rowOpacity->setOpacity(0);
    m_uploadingRow->setGraphicsEffect(rowOpacity);
    m_uploadingFade = new QPropertyAnimation(rowOpacity, "opacity", this);
    m_uploadingFade->setDuration(300);
    // This runs at the end of a fade in either direction. The session tells which one it was: the
    // row is hidden only when no upload is running, and a finished fade-in leaves it on screen.
    connect(m_uploadingFade, &QPropertyAnimation::finished, this, [this] {
        if (!m_session.isUploading())
            m_uploadingRow->hide();
    });
    layout->addWidget(m_uploadingRow);

    m_addButton = new QPushButton(this);
    m_addButton->setObjectName(QStringLiteral("addPhotosButton"));
    m_texts->bind(m_addButton, texts::addPhotos);
    m_saveButton = new QPushButton(this);
    m_saveButton->setObjectName(QStringLiteral("saveInfoButton"));
    m_saveButton->setProperty("variant", QStringLiteral("primary"));
    m_texts->bind(m_saveButton, texts::saveInfo);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_saveButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_status = new StatusLine(*m_texts, this);
    m_status->setObjectName(QStringLiteral("aboutStatus"));
    layout->addWidget(m_status);

    connect(m_addButton, &QPushButton::clicked, this, &AboutSchoolSection::addPhotos);
    connect(m_saveButton, &QPushButton::clicked, this, &AboutSchoolSection::saveInfo);
}

bool AboutSchoolSection::isEditMode() const
{
    return m_scope.editMode.isEditMode();
}

// Replaces whatever the field and the photo list hold, unsaved typing included. The tiles are
// rebuilt before redraw(), which sets the delete button on each of them.
void AboutSchoolSection::setLoaded(const SchoolSettings &settings)
{
    m_text->setPlainText(settings.aboutText);
    m_photos = settings.photos;
    rebuildTiles();
    redraw();
}

// Matches m_photos against the present tiles by their stored fields, reuses the matches, deletes
// the rest and lays the result out in the order of m_photos. A photo without a tile address gets
// no tile, so m_tiles can be shorter than m_photos.
void AboutSchoolSection::rebuildTiles()
{
    // Tiles whose photo stays keep their picture; only new ones load.
    QList<PhotoTile *> kept;
    QList<PhotoTile *> old = m_tiles;
    for (const PhotoEntry &photo : std::as_const(m_photos)) {
        if (photo.tileAddress().isEmpty())
            continue;
        PhotoTile *tile = nullptr;
        for (qsizetype i = 0; i < old.size(); ++i) {
            if (old.at(i)->entry().fields() == photo.fields()) {
                // Taking the tile out of the list lets it serve one photo only. With two equal
                // entries and one old tile, the first entry reuses it and the second gets a new
                // one.
                tile = old.takeAt(i);
                break;
            }
        }
        if (!tile) {
            tile = new PhotoTile(photo, *m_texts, m_tileArea);
            connect(tile, &PhotoTile::deleteRequested, this, [this, tile] { deletePhoto(tile->entry()); });
        }
        kept.append(tile);
    }
    for (PhotoTile *tile : std::as_const(old))
        delete tile;
    // Deleting a layout item leaves its widget alive. The kept tiles are taken out and added again
    // so that their order follows m_photos.
    while (m_tileLayout->count() > 0)
        delete m_tileLayout->takeAt(0);
    for (PhotoTile *tile : std::as_const(kept))
        m_tileLayout->addWidget(tile);
    m_tiles = kept;
    m_tileArea->updateGeometry();
}

// Brings the widgets in line with the edit mode and the session without changing any data. Writing
// needs both edit mode and a session that allows it; the text field needs edit mode alone, so it
// stays editable while the buttons are disabled.
void AboutSchoolSection::redraw()
{
    const bool editMode = isEditMode();
    const bool writable = editMode && m_session.canWrite();
    m_text->setReadOnly(!editMode);
    m_text->setEnabled(editMode);
    m_addButton->setEnabled(writable);
    m_saveButton->setEnabled(writable);
    for (PhotoTile *tile : std::as_const(m_tiles)) {
        tile->setDeletable(editMode);
        tile->deleteButton()->setEnabled(writable);
    }
    // This goes by the photo list and the tile area by the tiles. Photos that have no tile address
    // therefore hide both the note and the area.
    m_noPhotos->setVisible(m_photos.isEmpty() && !m_session.isUploading());
    m_tileArea->setVisible(!m_tiles.isEmpty());
    fadeUploadingRow(m_session.isUploading());
}

void AboutSchoolSection::fadeUploadingRow(bool in)
{
    const qreal target = in ? 1.0 : 0.0;
    // redraw() calls this often. A fade already running towards the same target, or a row already
    // in its final state, is left alone; otherwise each redraw would restart the animation.
    if (m_uploadingFade->endValue() == target &&
        (m_uploadingFade->state() == QAbstractAnimation::Running || m_uploadingRow->isVisible() == in))
        return;
    m_uploadingFade->stop();
    if (in)
        m_uploadingRow->show();
    // Starting from the present opacity avoids a jump when the direction changes midway. A fade-in
    // stopped at 0.5 goes back from 0.5 to 0, not from 1.
    m_uploadingFade->setStartValue(
        static_cast<QGraphicsOpacityEffect *>(m_uploadingRow->graphicsEffect())->opacity());
    m_uploadingFade->setEndValue(target);
    m_uploadingFade->start();
}

void AboutSchoolSection::saveInfo()
{
    // Missing configuration is reported to the user, while a wrong mode or a busy session returns
    // silently below, since redraw() disables the button in those states. The check also
    // guarantees the school id that write() dereferences.
    if (!m_session.isValid() || !m_session.schoolId()) {
        ui::showMessage(this, m_texts->text(texts::saveMissingConfiguration), ui::MessageKind::Failure);
        return;
    }
    if (!isEditMode() || !m_session.canWrite())
        return;
    core::async::startDetached(save(nullptr, std::nullopt), context);
}

void AboutSchoolSection::addPhotos()
{
    // As in saveInfo(), this check must pass before the task starts, because upload() dereferences
    // the school id without testing it.
    if (!m_session.isValid() || !m_session.schoolId()) {
        ui::showMessage(this, m_texts->text(texts::uploadMissingConfiguration), ui::MessageKind::Failure);
        return;
    }
    if (!isEditMode() || !m_session.canWrite())
        return;
    core::async::startDetached(upload(), context);
}

void AboutSchoolSection::deletePhoto(const PhotoEntry &entry)
{
    if (!m_session.isValid() || !m_session.schoolId() || !isEditMode() || !m_session.canWrite())
        return;
    // remove() takes its entry by value. The reference passed in belongs to a tile, which
    // rebuildTiles() deletes while that task is still running.
    core::async::startDetached(remove(entry), context);
}

// Needs a school id in the session, which the callers have checked. Exceptions end here and become
// the returned text, so save() and remove() need no try block; an empty optional means success.
// The text field is read at the moment of the call, so typing during the wait is not part of this
// write.
QCoro::Task<std::optional<QString>> AboutSchoolSection::write(QList<PhotoEntry> photos)
{
    const QString schoolId = *m_session.schoolId();
    const core::LocaleProvider &locale = m_texts->locale();
    std::optional<QString> failure;
    try {
        auto writing = m_scope.app.store->set(
            settingsPath(schoolId),
            aboutFields(schoolId, m_text->toPlainText(), photos, m_scope.app.clock->now()), true);
        co_await std::move(writing);
    } catch (...) {
        // Only locals are used after the wait, so this works even when the section is gone by
        // then.
        failure = core::failureText(std::current_exception(), locale);
        core::log::line(QStringLiteral("Error saving About School data: ") + *failure);
    }
    co_return failure;
}

// A null `success` selects the plain "saved" text. A `number` must come with a `success`, which is
// dereferenced without a test in that case.
QCoro::Task<> AboutSchoolSection::save(const core::LocalizedText *success, std::optional<qint64> number)
{
    const core::async::Guard guard(this);
    m_session.setLoading(true);
    m_status->clear();
    auto writing = write(m_photos);
    const std::optional<QString> failure = co_await std::move(writing);
    if (!guard)
        co_return;
    // A failure is tested first, so an upload's success text with its count cannot appear over a
    // failed write.
    if (failure)
        m_status->set(StatusLine::Kind::Failure, texts::errorSaving, *failure);
    else if (number)
        m_status->setNumber(StatusLine::Kind::Success, *success, *number);
    else
        m_status->set(StatusLine::Kind::Success, success ? *success : texts::aboutSaved);
    m_session.setLoading(false);
}

void AboutSchoolSection::showProgress(const QStringList &files)
{
    // The bars go first, while their rows still exist. Deleting a row also deletes its children,
    // so in the opposite order m_progressBars would hold dangling pointers. An empty `files` just
    // clears the display.
    qDeleteAll(m_progressBars);
    m_progressBars.clear();
    while (QLayoutItem *item = m_progressLayout->takeAt(0)) {
        delete item->layout();
        delete item->widget();
        delete item;
    }
    for (const QString &file : files) {
        auto *row = new QWidget(m_uploadingRow);
        auto *name = new QLabel(row);
        // A file name may contain characters such as "<", which must not be read as markup.
        name->setTextFormat(Qt::PlainText);
        name->setMinimumWidth(0);
        // Eliding in the middle keeps the start and the extension of a long name readable. The 220
        // pixel limit fits inside the label's fixed 230, so the bars line up.
        name->setText(name->fontMetrics().elidedText(QFileInfo(file).fileName(), Qt::ElideMiddle, 220));
        name->setFixedWidth(230);
        auto *bar = new QProgressBar(row);
        bar->setObjectName(QStringLiteral("uploadProgress"));
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setFixedHeight(8);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(name);
        rowLayout->addWidget(bar, 1);
        m_progressLayout->addWidget(row);
        m_progressBars.append(bar);
    }
}

// Chooses files, then inspects, stores and asks the address of one after the other, and records
// the results with a single save() at the end. Files that report size 0 are passed over. An
// exception from any step ends the loop and is shown as the upload's failure.
QCoro::Task<> AboutSchoolSection::upload()
{
    const core::async::Guard guard(this);
    const core::LocaleProvider &locale = m_texts->locale();
    const QString schoolId = *m_session.schoolId();
    m_session.setUploading(true);
    m_status->clear();
    const QStringList files =
        ui::FileChooser::openFiles(this, m_texts->text(texts::chooserTitle),
                                   ui::FileChooser::pictureFilter(m_texts->text(texts::chooserFilter)));
    // The section can be destroyed while the chooser is open, so the guard is needed here although
    // nothing was awaited.
    if (!guard)
        co_return;
    // The uploading flag was raised before the chooser opened, so a cancelled choice has to lower
    // it too.
    if (files.isEmpty()) {
        m_status->set(StatusLine::Kind::Success, texts::noImagesSelected);
        m_session.setUploading(false);
        co_return;
    }
    showProgress(files);
    QList<PhotoEntry> added;
    std::optional<QString> failure;
    std::int64_t stamp = 0;
    try {
        // One after the other, never at the same time.
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString &file = files.at(i);
            auto inspecting = PictureFile::inspect(file);
            const PictureFile picture = co_await std::move(inspecting);
            if (!guard)
                co_return;
            // showProgress() made one bar per file in the same order, so the index fits even after
            // skipped files. The QPointer turns null if the bar is deleted before a late progress
            // report arrives.
            QPointer<QProgressBar> bar = m_progressBars.value(i);
            if (picture.size == 0) {
                if (bar)
                    bar->setEnabled(false);
                continue;
            }
            if (!picture.decodeError.isEmpty())
                core::log::line(QStringLiteral("Could not decode image to get dimensions: ") +
                                picture.decodeError);
            // Two files of one name (from two folders) must not land on one object, even within a
            // millisecond.
            stamp = std::max(m_scope.app.clock->now().toMSecsSinceEpoch(), stamp + 1);
            // With the clock at 1000 for two files in a row, the stamps are max(1000, 0 + 1) =
            // 1000 and max(1000, 1000 + 1) = 1001. They keep rising within this upload even if the
            // clock is set back.
            const QString name = PhotoStorage::objectName(QFileInfo(file).fileName(), stamp);
            const QString path = PhotoStorage::objectPath(schoolId, name);
            auto uploading = m_scope.app.storage->putFile(
                path, file, QString(), [bar](const cloud::TransferProgress &progress) {
                    // For 512 of 2048 bytes this gives 51200 / 2048 = 25. The test on the total
                    // prevents a division by zero.
                    if (bar && progress.totalBytes > 0)
                        bar->setValue(int(progress.bytesTransferred * 100 / progress.totalBytes));
                });
            co_await std::move(uploading);
            if (!guard)
                co_return;
            auto asking = m_scope.app.storage->downloadUrl(path);
            const QString address = co_await std::move(asking);
            if (!guard)
                co_return;
            if (bar)
                bar->setValue(100);
            added.append(PhotoEntry::uploaded(address, name, picture.width, picture.height));
        }
    } catch (...) {
        failure = core::failureText(std::current_exception(), locale);
    }
    if (!guard)
        co_return;
    if (failure) {
        core::log::line(QStringLiteral("Error picking/uploading images: ") + *failure);
        m_status->set(StatusLine::Kind::Failure, texts::errorUploading, *failure);
    } else if (added.isEmpty()) {
        m_status->set(StatusLine::Kind::Success, texts::noValidFiles);
    } else {
        // The new photos must be in m_photos before save(), which writes that list. save() also
        // sets the status line, with the count in its success text.
        m_photos.append(added);
        rebuildTiles();
        auto saving = save(&texts::imagesUploaded, added.size());
        co_await std::move(saving);
        if (!guard)
            co_return;
    }
    // The bars are cleared and the flag lowered on success, on failure and when no file was valid.
    showProgress({});
    m_session.setUploading(false);
}

QCoro::Task<> AboutSchoolSection::remove(PhotoEntry entry)
{
    const core::async::Guard guard(this);
    const QString schoolId = *m_session.schoolId();
    m_session.setLoading(true);
    m_status->clear();
    // The document goes first: a failed save must not leave it pointing at deleted files.
    QList<PhotoEntry> remaining;
    // An entry stays only if both comparisons tell it apart from the deleted one, so duplicates of
    // that photo leave the list as well.
    for (const PhotoEntry &photo : std::as_const(m_photos)) {
        if (!photo.sameAs(entry) && photo.fields() != entry.fields())
            remaining.append(photo);
    }
    auto writing = write(remaining);
    const std::optional<QString> failure = co_await std::move(writing);
    if (!guard)
        co_return;
    // m_photos has not been touched yet, so after a failed write the photo and its tile simply
    // stay.
    if (failure) {
        m_status->set(StatusLine::Kind::Failure, texts::errorSaving, *failure);
        m_session.setLoading(false);
        co_return;
    }
    m_photos = remaining;
    rebuildTiles();
    auto removing = PhotoStorage::removeFiles(*m_scope.app.storage, entry, schoolId);
    co_await std::move(removing);
    if (!guard)
        co_return;
    m_status->set(StatusLine::Kind::Success, texts::imageRemoved);
    m_session.setLoading(false);
}

} // namespace orvella::features::admin::settings
