#pragma once

#include "cloud/AuthBackend.h"
#include "cloud/DocumentStore.h"
#include "cloud/Value.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvella::core {

// The school the signed-in administrator works on: the `schoolPrefix` of their own profile.
// Loaded once per sign-in (the panel starts it) and reset at sign-out; a plain holder that sends
// no notifications, because its readers look at it once when they start.
class SchoolContext {
public:
    // `store` and `auth` must outlive the context.
    SchoolContext(cloud::DocumentStore &store, cloud::AuthBackend &auth);

    const std::optional<QString> &schoolId() const { return m_schoolId; }
    bool isLoading() const { return m_loading; }
    bool isInitialized() const { return m_initialized; }

    // Does nothing while initialized or loading, so that two callers read the profile once.
    // With nobody signed in it only marks itself initialized. Never throws: any failure leaves
    // no school id.
    QCoro::Task<> loadSchoolId();
    // Forgets the school id; a load still under way then changes nothing.
    void reset();

    // A string of exactly three characters from A-Z and 0-9.
    static bool isAcceptedSchoolPrefix(const cloud::Value &value);

private:
    cloud::DocumentStore &m_store;
    cloud::AuthBackend &m_auth;
    std::optional<QString> m_schoolId;
    bool m_loading = false;
    bool m_initialized = false;
    quint64 m_generation = 0; // bumped by reset(), so a load started before it is dropped
};

} // namespace orvella::core
