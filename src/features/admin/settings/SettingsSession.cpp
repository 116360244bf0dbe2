/*
 * Keeps the page's shared state: start() closes canWrite() until finishStart() records the
 * outcome. Each setter emits changed() after its fields are set, so listeners read the new state.
 */
#include "SettingsSession.h"

namespace orvella::features::admin::settings {

void SettingsSession::start(std::optional<QString> schoolId)
{
    m_schoolId = std::move(schoolId);
    m_loading = true;
    Q_EMIT changed();
}

void SettingsSession::finishStart(bool valid, bool loadFailed)
{
    m_valid = valid;
    m_loadFailed = loadFailed;
    m_loading = false;
    Q_EMIT changed();
}

void SettingsSession::setLoading(bool loading)
{
    m_loading = loading;
    Q_EMIT changed();
}

void SettingsSession::setUploading(bool uploading)
{
    m_uploading = uploading;
    Q_EMIT changed();
}

} // namespace orvella::features::admin::settings
