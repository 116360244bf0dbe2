#pragma once

#include "SchoolSettings.h"
#include "features/admin/AdminScope.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;

namespace orvella::core {
struct LocalizedText;
}
namespace orvella::ui {
class FlowLayout;
class TextBinder;
} // namespace orvella::ui

namespace orvella::features::admin::settings {

class PhotoTile;
class SettingsSession;
class StatusLine;

// "About School Information": the school's descriptive text and its photos, with uploads (one
// file after the other, each with its progress bar) and deletions. Every photo operation saves the
// text too.
class AboutSchoolSection : public QWidget {
    Q_OBJECT
public:
    AboutSchoolSection(AdminScope &scope, SettingsSession &session, QWidget *parent = nullptr);
    ~AboutSchoolSection() override;

    // What the page read from the settings document.
    void setLoaded(const SchoolSettings &settings);
    void redraw();

    const QList<PhotoEntry> &photos() const { return m_photos; }
    QList<PhotoTile *> tiles() const { return m_tiles; }
    QPlainTextEdit *textField() const { return m_text; }
    StatusLine *status() const { return m_status; }
    // Says which stored values could not be read; hidden when all could.
    QLabel *unreadableNote() const { return m_unreadableNote; }

    // "Save Info", "Add Photo(s)" and the cross on a tile.
    void saveInfo();
    void addPhotos();
    void deletePhoto(const PhotoEntry &entry);

private:
    void build();
    void rebuildTiles();
    bool isEditMode() const;
    // Writes the section with `photos`; logs and answers the error's text on failure.
    QCoro::Task<std::optional<QString>> write(QList<PhotoEntry> photos);
    // "Save Info" proper: the write between the loading flag and the status line. `number` fills
    // the success text's %1.
    QCoro::Task<> save(const core::LocalizedText *success, std::optional<qint64> number);
    QCoro::Task<> upload();
    // The end of an upload whose page was left: the photos are recorded in the settings document,
    // or, when that (or the upload) failed, removed from storage; the window is told either way.
    static QCoro::Task<> finishLeftUpload(AppContext &app, QString schoolId, QList<PhotoEntry> added,
                                          QStringList stored, std::optional<QString> failure,
                                          QPointer<QWidget> window);
    QCoro::Task<> remove(PhotoEntry entry);
    void showProgress(const QStringList &files);
    // The "Uploading..." row fades in while an upload runs and out after it (300 ms).
    void fadeUploadingRow(bool in);

    AdminScope &m_scope;
    SettingsSession &m_session;
    ui::TextBinder *m_texts;
    QList<PhotoEntry> m_photos;
    QMap<QString, QString> m_unreadable; // field → stored value, until a save replaces them

    QPlainTextEdit *m_text;
    QLabel *m_unreadableNote;
    QLabel *m_noPhotos;
    QWidget *m_tileArea;
    ui::FlowLayout *m_tileLayout;
    QList<PhotoTile *> m_tiles;
    QWidget *m_uploadingRow;
    QPropertyAnimation *m_uploadingFade;
    QVBoxLayout *m_progressLayout;
    QList<QProgressBar *> m_progressBars;
    QPushButton *m_addButton;
    QPushButton *m_saveButton;
    StatusLine *m_status;
};

} // namespace orvella::features::admin::settings
