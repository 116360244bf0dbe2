#pragma once

// A whole application environment on the local backend in a temporary folder: the services, the
// device stores (in memory) and the four application-wide holders, with a manual clock.

#include "AppEnvironment.h"
#include "Await.h"
#include "LetAnswersLand.h"
#include "MemorySecureStore.h"
#include "RecordingDocumentStore.h"
#include "cloud/AuthBackend.h"
#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "cloud/local/LocalDocumentStore.h"
#include "core/device/InMemoryPreferenceStore.h"
#include "core/l10n/LocaleProvider.h"
#include "core/model/DataModel.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orvella::test {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Wednesday 16 December 2026, 10:30 local time.
        m_clock->set(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));
        openEnvironment();
    }

    void TearDown() override
    {
        letAnswersLand();
        if (m_requestLog && m_requestLog->size() > 0) {
            QString testName;
            const QString file = RequestLog::fileForCurrentTest(&testName);
            m_requestLog->write(file, testName);
        }
        m_environment.reset();
    }

    virtual std::chrono::milliseconds storeDelay() const { return std::chrono::milliseconds(0); }
    // Whether the local task processor carries out task documents, as in the application.
    virtual bool processTasks() const { return false; }

    void openEnvironment()
    {
        app::EnvironmentOptions options;
        options.settings.dataFolder = m_dir.path();
        options.settings.defaultTemporaryPassword = QStringLiteral("Temp-Pass-1");
        auto preferences = std::make_unique<core::InMemoryPreferenceStore>();
        m_preferences = preferences.get();
        options.preferences = std::move(preferences);
        auto secure = std::make_unique<test::MemorySecureStore>();
        m_secure = secure.get();
        options.secureStore = std::move(secure);
        options.clock = m_clock;
        options.artificialDelay = storeDelay();
        options.cheapPasswordHashes = true;
        options.processTasks = processTasks();
        if (!RequestLog::folder().isEmpty()) {
            // The application's requests are recorded; what the test itself reads and writes
            // through store() is not.
            m_requestLog = std::make_unique<RequestLog>([this] {
                const auto user = m_environment ? context().auth->currentUser() : std::nullopt;
                return user ? user->uid : QString();
            });
            options.decorateStore = [this](cloud::DocumentStore &backend) {
                return std::make_unique<RecordingDocumentStore>(backend, *m_requestLog, contentsOf(backend));
            };
        }
        m_environment = app::AppEnvironment::open(std::move(options));
        // The stored language is read on the next turn of the event loop.
        QSignalSpy loaded(context().localeProvider, &core::LocaleProvider::localeChanged);
        if (!context().localeProvider->isLoaded())
            loaded.wait(1000);
    }

    features::AppContext &context() { return m_environment->context(); }
    // The store as the test sees it: seeding and checking through it is not the application's
    // doing, so it is never recorded. Stores handed to pages wrap it, or use appStore().
    cloud::DocumentStore &store() { return m_environment->backendStore(); }
    // The store the application's own services use (recorded when requests are).
    cloud::DocumentStore &appStore() { return *context().store; }

    // A store handed to a page or service instead of appStore(): recorded like the application's.
    cloud::DocumentStore &recorded(cloud::DocumentStore &store)
    {
        if (!m_requestLog)
            return store;
        m_recorders.push_back(std::make_unique<RecordingDocumentStore>(
            store, *m_requestLog, contentsOf(m_environment->backendStore())));
        return *m_recorders.back();
    }

    static RequestLog::Contents contentsOf(cloud::DocumentStore &backend)
    {
        auto *local = dynamic_cast<cloud::local::LocalDocumentStore *>(&backend);
        if (!local)
            return {};
        return [local] { return allDocuments(local); };
    }
    static QCoro::Task<cloud::QuerySnapshot> allDocuments(cloud::local::LocalDocumentStore *store)
    {
        auto reading = store->allDocuments();
        cloud::local::LocalDocumentStore::Contents contents = co_await std::move(reading);
        co_return std::move(contents.documents);
    }

    // An account with its users document.
    QString createUser(const QString &email, const QString &password, cloud::ValueMap profile)
    {
        const QString uid =
            await(m_environment->services().accountAdministration->createUser(email, password));
        profile.insert(model::field::email, cloud::Value(email));
        setDocument(model::collection::users, uid, std::move(profile));
        return uid;
    }

    QString createAdmin(const QString &email, const QString &password, const cloud::Value &schoolPrefix)
    {
        cloud::ValueMap profile{{model::field::role, cloud::Value(model::role::admin)},
                                {model::field::fullName, cloud::Value(QStringLiteral("Dana Admin"))}};
        if (!schoolPrefix.isNull())
            profile.insert(model::field::schoolPrefix, schoolPrefix);
        if (schoolPrefix.isString())
            profile.insert(model::field::schoolId, schoolPrefix);
        // The platform creates an administrator with their school, active: nobody of a school
        // without an active schools document gets past the security rules.
        const QString school = schoolPrefix.toString();
        if (!school.isEmpty() && !document(model::collection::schools, school).exists())
            setDocument(model::collection::schools, school, {{model::field::isActive, cloud::Value(true)}});
        return createUser(email, password, std::move(profile));
    }

    void signIn(const QString &email, const QString &password)
    {
        await(context().auth->signIn(email, password));
    }

    void setDocument(const QString &collection, const QString &id, cloud::ValueMap data)
    {
        await(store().set(cloud::CollectionPath::parse(collection).document(id), std::move(data)));
    }

    cloud::DocumentSnapshot document(const QString &collection, const QString &id)
    {
        return await(store().getDocument(cloud::CollectionPath::parse(collection).document(id)));
    }

    QTemporaryDir m_dir;
    std::shared_ptr<cloud::ManualClock> m_clock = std::make_shared<cloud::ManualClock>();
    core::InMemoryPreferenceStore *m_preferences = nullptr;
    test::MemorySecureStore *m_secure = nullptr;
    // Before the environment, whose stores record into it; the recorders of decorated stores after.
    std::unique_ptr<RequestLog> m_requestLog;
    std::unique_ptr<app::AppEnvironment> m_environment;
    std::vector<std::unique_ptr<RecordingDocumentStore>> m_recorders;
};

} // namespace orvella::test
