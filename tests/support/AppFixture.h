#pragma once

// A whole application environment on the local backend in a temporary folder: the services, the
// device stores (in memory) and the four application-wide holders, with a manual clock.

#include "AppEnvironment.h"
#include "Await.h"
#include "Drain.h"
#include "HoldingDocumentStore.h"
#include "MemorySecureStore.h"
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
        // A coroutine still waiting for an answer when the store goes would never resume, and
        // LeakSanitizer would report its frame.
        if (m_holding)
            m_holding->release();
        EXPECT_TRUE(drain()) << "store operations still under way at the end of the test";
        m_holding.reset();
        m_environment.reset();
    }

    // Runs the event loop until no store operation is under way (answers a holding store keeps
    // count as under way); false when the timeout passes first.
    bool drain(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return drainUntil([this] { return storeIdle(); }, timeout);
    }
    bool storeIdle()
    {
        const auto *local =
            dynamic_cast<const cloud::local::LocalDocumentStore *>(m_environment->services().documents.get());
        return (!local || local->operationsInFlight() == 0) && (!m_holding || m_holding->inFlight() == 0);
    }

    // A store over the environment's whose answers the test can hold (one per test).
    HoldingDocumentStore &holdingStore()
    {
        if (!m_holding)
            m_holding = std::make_unique<HoldingDocumentStore>(*m_environment->services().documents);
        return *m_holding;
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
        m_environment = app::AppEnvironment::open(std::move(options));
        // The stored language is read on the next turn of the event loop.
        QSignalSpy loaded(context().localeProvider, &core::LocaleProvider::localeChanged);
        if (!context().localeProvider->isLoaded())
            loaded.wait(1000);
    }

    features::AppContext &context() { return m_environment->context(); }
    cloud::DocumentStore &store() { return *context().store; }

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
    std::unique_ptr<app::AppEnvironment> m_environment;
    std::unique_ptr<HoldingDocumentStore> m_holding;
};

} // namespace orvella::test
