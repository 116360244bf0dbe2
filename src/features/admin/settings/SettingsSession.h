#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace orvella::features::admin::settings {

// The state the settings page's sections share: which school, whether the page could start,
// whether its settings document was read, and whether a save or an upload is under way. Every
// section draws its controls from it; changed() asks them to.
class SettingsSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> schoolId() const { return m_schoolId; }
    bool isValid() const { return m_valid; }
    bool isLoading() const { return m_loading; }
    bool isUploading() const { return m_uploading; }
    // The settings document could not be read: writing now would replace what is stored with the
    // defaults on screen.
    bool loadFailed() const { return m_loadFailed; }
    // Whether the document's sections may write: a valid page whose document was read, with
    // nothing else running.
    bool canWrite() const { return m_valid && m_schoolId && !m_loadFailed && !m_loading && !m_uploading; }

    void start(std::optional<QString> schoolId);
    void finishStart(bool valid, bool loadFailed);
    void setLoading(bool loading);
    void setUploading(bool uploading);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_schoolId;
    bool m_valid = false;
    bool m_loading = true;
    bool m_uploading = false;
    bool m_loadFailed = false;
};

} // namespace orvella::features::admin::settings
