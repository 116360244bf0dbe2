#pragma once

#include "cloud/AuthBackend.h"
#include "cloud/DocumentStore.h"
#include "cloud/Value.h"
#include "core/async/Guard.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace orvella::core {

// The school the signed-in administrator works on: the `schoolPrefix` of their own profile.
// Loaded once per sign-in (the panel starts it). It follows the sign-in state by itself: any
// sign-out, wherever it comes from, or another account signing in forgets the school, so the
// next administrator never inherits it. It sends no notifications, because its readers look at
// it once when they start.
class SchoolContext : public QObject {
    Q_OBJECT
public:
    // `store` and `auth` must outlive the context.
    SchoolContext(cloud::DocumentStore &store, cloud::AuthBackend &auth, QObject *parent = nullptr);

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
    void followAuthState();

    cloud::DocumentStore &m_store;
    cloud::AuthBackend &m_auth;
    std::optional<QString> m_schoolId;
    // The account whose school is held or being read; none for nobody.
    std::optional<QString> m_uid;
    bool m_loading = false;
    bool m_initialized = false;
    async::Generation m_generation; // advanced by reset(), so a load started before it is dropped
};

} // namespace orvella::core
