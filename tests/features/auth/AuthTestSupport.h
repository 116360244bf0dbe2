/*
 * Gives the sign-in tests a scriptable account service and a fixture that runs AuthService over a
 * real local backend. SetUp opens the local services in a temporary folder, waits for the language
 * to load and ends in useAuth, which builds the service and points the page context at the same
 * objects. A test that wants to choose the answers calls useFakeAuth before it opens a page;
 * documents, preferences and secrets stay as they were. The context holds only borrowed pointers,
 * so TearDown takes things apart from the service down to the backend.
 */
#pragma once

#include "cloud/AuthBackend.h"
#include "cloud/CloudError.h"
#include "cloud/local/LocalDocumentStore.h"
#include "cloud/local/LocalServices.h"
#include "core/device/InMemoryPreferenceStore.h"
#include "core/device/SecureCredentialStore.h"
#include "core/l10n/LocaleProvider.h"
#include "core/model/DataModel.h"
#include "features/AppContext.h"
#include "features/auth/AuthService.h"
#include "support/Await.h"
#include "support/Drain.h"
#include "support/MemorySecureStore.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace orvella::features::auth::test {

using namespace std::chrono_literals;

using MemorySecureStore = orvella::test::MemorySecureStore;

// An account service whose answers a test chooses: a failure for the next call, and a hold that
// keeps calls waiting until released.
class FakeAuthBackend final : public cloud::AuthBackend {
    Q_OBJECT
public:
    std::function<void()> nextFailure; // thrown from inside the next sign-in or reset
    bool hold = false;
    int signInCalls = 0;
    int resetCalls = 0;
    QString lastPassword;

    // The callable keeps its own copies of both strings and throws only when answer() runs it, so
    // the error reaches the caller through the awaited task.
    static std::function<void()> cloudFailure(QString code, QString message)
    {
        return [code, message] { throw cloud::CloudError(code, message); };
    }

    void release()
    {
        // Cleared before the signal, so a call started by the code it wakes is not held as well.
        hold = false;
        Q_EMIT released();
    }

    QCoro::Task<cloud::AuthUser> signIn(QString email, QString password) override
    {
        // Counted before the first suspension, so a test can see that a held call has arrived.
        ++signInCalls;
        lastPassword = password;
        auto answering = answer();
        // A failure is thrown from here, which leaves m_user and the signal below untouched.
        co_await std::move(answering);
        m_user = cloud::AuthUser{QStringLiteral("uid-") + email.section(u'@', 0, 0), email};
        Q_EMIT authStateChanged();
        co_return *m_user;
    }
    QCoro::Task<> signOut() override
    {
        m_user.reset();
        Q_EMIT authStateChanged();
        co_return;
    }
    QCoro::Task<cloud::AuthUser> createAccount(QString, QString) override
    {
        throw cloud::CloudError::internal(QStringLiteral("not used"));
    }
    QCoro::Task<> sendPasswordResetEmail(QString) override
    {
        ++resetCalls;
        auto answering = answer();
        co_await std::move(answering);
    }
    std::optional<cloud::AuthUser> currentUser() const override { return m_user; }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<> answer()
    {
        // Read once per call: setting hold later does not stop a call that is already in the short
        // sleep.
        if (hold) {
            auto releasing = qCoro(this, &FakeAuthBackend::released);
            co_await std::move(releasing);
        } else {
            auto turn = QCoro::sleepFor(1ms); // like a network: never inside the call
            co_await std::move(turn);
        }
        // Taken after the wait, so a test can still choose the failure while a call is held. The
        // exchange empties it, so one failure hits one call.
        if (auto failure = std::exchange(nextFailure, {}))
            failure();
    }

    std::optional<cloud::AuthUser> m_user;
};

// The local backend in a temporary folder, the device stores, the language, an AuthService and the
// context pages receive. Uses the local accounts unless a test asks for the fake.
class AuthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        cloud::local::LocalServicesOptions options;
        options.dataFolder = m_dir.filePath(QStringLiteral("data"));
        // The smallest cost libsodium accepts, which keeps hashing quick for accounts made in a
        // test.
        options.passwordHashCost = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
        options.artificialDelay = storeDelay();
        m_services = cloud::local::openLocalServices(std::move(options));
        m_locale = std::make_unique<core::LocaleProvider>(m_preferences);
        // The spy is attached after construction, so the load has to report from the event loop;
        // without a signal within 2 seconds the set-up fails.
        QSignalSpy loaded(m_locale.get(), &core::LocaleProvider::localeChanged);
        ASSERT_TRUE(loaded.wait(2000));
        // Comes last because the context copies raw pointers out of m_services and m_locale.
        useAuth(*m_services.auth);
    }
    void TearDown() override
    {
        // The service goes first: it was built over the document store and its callback reads
        // m_locale.
        m_service.reset();
        m_locale.reset();
        // Drops the services while the temporary folder still exists; m_dir is removed only with
        // the fixture.
        m_services = {};
    }
    // Called from SetUp and not from a constructor, so an override in a derived fixture takes
    // effect.
    virtual std::chrono::milliseconds storeDelay() const { return 0ms; }

    // Until no operation of the local store is under way.
    bool drain()
    {
        const auto *local =
            dynamic_cast<const cloud::local::LocalDocumentStore *>(m_services.documents.get());
        // With another kind of store the cast gives null and the wait ends at once.
        return orvella::test::drainUntil([local] { return !local || local->operationsInFlight() == 0; });
    }

    // Rebuilds the service and the context over `auth`.
    void useAuth(cloud::AuthBackend &auth)
    {
        m_auth = &auth;
        // This destroys the previous service, so call useAuth before opening a page that may still
        // point to it.
        m_service = std::make_unique<AuthService>(auth, *m_services.documents, m_preferences, m_secure,
                                                  [this] { return m_locale->localizations(); });
        m_context.store = m_services.documents.get();
        m_context.auth = &auth;
        m_context.storage = m_services.storage.get();
        m_context.remoteConfig = m_services.remoteConfig.get();
        m_context.preferences = &m_preferences;
        m_context.secureStore = &m_secure;
        m_context.authService = m_service.get();
        m_context.localeProvider = m_locale.get();
    }
    void useFakeAuth() { useAuth(m_fake); }

    QString createAccount(const QString &email, const QString &password)
    {
        return await(m_services.accountAdministration->createUser(email, password));
    }
    void writeProfile(const QString &uid, std::optional<QString> role)
    {
        cloud::ValueMap data{{model::field::email, QStringLiteral("someone@example.org")}};
        // Without a role the field is left out altogether, not stored as an empty text.
        if (role)
            data.insert(model::field::role, *role);
        await(m_services.documents->set(profilePath(uid), std::move(data)));
    }
    static cloud::DocumentPath profilePath(const QString &uid)
    {
        return cloud::CollectionPath::fromSegments(QStringList{model::collection::users}).document(uid);
    }
    // Asks the backend passed to useAuth last, be it the local one or the fake.
    bool signedIn() const { return m_auth->currentUser().has_value(); }

    QTemporaryDir m_dir;
    cloud::CloudServices m_services;
    core::InMemoryPreferenceStore m_preferences;
    MemorySecureStore m_secure;
    FakeAuthBackend m_fake;
    std::unique_ptr<core::LocaleProvider> m_locale;
    cloud::AuthBackend *m_auth = nullptr;
    std::unique_ptr<AuthService> m_service;
    AppContext m_context;
};

} // namespace orvella::features::auth::test
