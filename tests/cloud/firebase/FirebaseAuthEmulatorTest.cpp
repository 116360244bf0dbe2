/*
 * Runs the Firebase sign-in backend against a live Auth emulator, from sign-in, error codes and
 * reset mail to token refresh and document reads under the security rules. Before each test the
 * fixture empties the emulator it shares with the other tests. Its backend() helper then builds
 * backends on one manual clock and one in-memory refresh-token store. Accounts are created through
 * the emulator and used through the backend; the checks cover the current user, the change signal,
 * the stored token and the account named in the ID token. The last test goes through
 * openFirebaseServices instead and starts its own Firestore emulator.
 */
#include "AuthEmulator.h"
#include "MemoryRefreshTokens.h"
#include "cloud/AuthBackend.h"
#include "cloud/firebase/FirebaseAuthBackend.h"
#include "cloud/firebase/FirebaseServices.h"
#include "cloud/firebase/RestDocumentStore.h"
#include "support/Await.h"
#include "support/ErrorCode.h"
#include "support/FirestoreEmulator.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using namespace orvella::cloud::firebase;
using orvella::test::AuthEmulator;
using orvella::test::MemoryRefreshTokens;

namespace {

// The accounts made with createUser all get this password, so a refused sign-in that uses it was
// refused for some other reason.
const QString password = u"correct horse 7"_s;

// The account an ID token speaks for (the emulator's tokens are unsigned JWTs).
QString tokenUser(const QString &idToken)
{
    // A JWT is "header.payload.signature", so section 1 is the payload. It is base64url without
    // padding, and both options are needed to decode it.
    const QByteArray payload =
        QByteArray::fromBase64(idToken.section(u'.', 1, 1).toLatin1(),
                               QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // An empty or malformed token gives an empty string here instead of an error, so a comparison
    // with a real uid fails plainly.
    return QJsonDocument::fromJson(payload).object().value(u"user_id"_s).toString();
}

class FirebaseAuthEmulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here, like the failure below, leaves the emulator pointer null. GoogleTest then
        // does not run the test body, which is why the tests use the pointer unchecked.
        if (const QString missing = AuthEmulator::missingRuntime(); !missing.isEmpty())
            GTEST_SKIP() << "The Auth emulator needs " << missing.toStdString()
                         << ", which this machine lacks.";
        try {
            emulator = AuthEmulator::shared();
        } catch (const std::exception &error) {
            FAIL() << error.what();
        }
        emulator->clearAccounts();
    }

    // Each call gives a new backend that knows no session yet. Two backends given the same store
    // behave like two runs of the application on one machine. Call it only after SetUp has set the
    // emulator, whose host goes into the addresses.
    std::unique_ptr<FirebaseAuthBackend> backend(std::shared_ptr<MemoryRefreshTokens> store)
    {
        FirebaseAuthOptions options;
        options.apiKey = u"fake-api-key"_s;
        options.identityToolkitUrl = u"http://%1/identitytoolkit.googleapis.com"_s.arg(emulator->host());
        options.secureTokenUrl = u"http://%1/securetoken.googleapis.com"_s.arg(emulator->host());
        // The backend measures token age on this clock, so a test can let an hour pass without
        // waiting.
        options.clock = clock;
        options.requestTimeout = std::chrono::milliseconds(15'000);
        return std::make_unique<FirebaseAuthBackend>(std::move(options), std::move(store));
    }

    // Borrowed from AuthEmulator::shared() and not deleted here.
    AuthEmulator *emulator = nullptr;
    // GoogleTest builds a new fixture for each test, so the clock and the token store below start
    // afresh every time.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<MemoryRefreshTokens> tokens = std::make_shared<MemoryRefreshTokens>();
};

} // namespace

TEST_F(FirebaseAuthEmulator, SignInSignOutAndTheSessionKeptForTheNextStart)
{
    const QString uid = emulator->createUser(u"admin@school.example"_s, password);
    const auto auth = backend(tokens);
    QSignalSpy changes(auth.get(), &AuthBackend::authStateChanged);
    // With nobody signed in, the token is an empty string and not an error.
    EXPECT_TRUE(await(auth->idToken()).isEmpty());

    const AuthUser user = await(auth->signIn(u"admin@school.example"_s, password));
    EXPECT_EQ(user, (AuthUser{uid, u"admin@school.example"_s}));
    EXPECT_EQ(auth->currentUser(), user);
    EXPECT_EQ(changes.count(), 1);
    // The refresh token must already be stored when signIn finishes, because the second backend
    // below has nothing else to start from.
    ASSERT_TRUE(tokens->token.has_value());
    EXPECT_EQ(tokenUser(await(auth->idToken())), uid);
    EXPECT_EQ(tokenUser(await(auth->idToken())), uid); // the token handed out stays the session's

    // Another run with the same secure store signs the same account back in.
    {
        // This backend has its own spy, so its change signal does not add to the count kept for
        // the first one.
        const auto nextRun = backend(tokens);
        QSignalSpy restored(nextRun.get(), &AuthBackend::authStateChanged);
        EXPECT_TRUE(await(nextRun->restoreSession()));
        EXPECT_EQ(nextRun->currentUser(), user);
        EXPECT_EQ(restored.count(), 1);
        EXPECT_EQ(tokenUser(await(nextRun->idToken())), uid);
    }

    await(auth->signOut());
    EXPECT_FALSE(auth->currentUser().has_value());
    EXPECT_FALSE(tokens->token.has_value());
    // One change for the sign-in and one for the sign-out.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(await(auth->idToken()).isEmpty());
    // With the store emptied by signOut, restoring reports false and does not throw. The temporary
    // backend lives until the end of the full expression, so it outlasts the awaited task.
    EXPECT_FALSE(await(backend(tokens)->restoreSession()));

    // Creating an account signs it in.
    const AuthUser created = await(auth->createAccount(u"new@school.example"_s, password));
    EXPECT_EQ(auth->currentUser(), created);
    EXPECT_EQ(tokenUser(await(auth->idToken())), created.uid);
}

TEST_F(FirebaseAuthEmulator, FailuresCarryTheCodesOfTheSignInMessages)
{
    emulator->createUser(u"teacher@school.example"_s, password);
    const QString disabled = emulator->createUser(u"gone@school.example"_s, password);
    emulator->setDisabled(disabled, true);
    const auto auth = backend(tokens);
    QSignalSpy changes(auth.get(), &AuthBackend::authStateChanged);

    struct Case {
        const char *what;
        // Kept as a callable so that a request starts only when the loop below reaches its case,
        // one after the other on the same backend.
        std::function<QCoro::Task<>()> call;
        QString code;
    };
    // Drops the AuthUser result so that sign-ins, account creations and resets fit one Task<>
    // type. The strings are taken by value so that the coroutine frame owns them. The lambda must
    // outlive its tasks, since a running coroutine still reaches its captures through it.
    const auto signIn = [&](QString email, QString pw) -> QCoro::Task<> {
        auto task = auth->signIn(std::move(email), std::move(pw));
        co_await std::move(task);
    };
    const auto create = [&](QString email, QString pw) -> QCoro::Task<> {
        auto task = auth->createAccount(std::move(email), std::move(pw));
        co_await std::move(task);
    };
    // Each case has a single thing wrong with it. The disabled account gets its right password,
    // and the weak password goes with an unused address, so no other error can explain the code.
    const QList<Case> cases{
        {"wrong password", [&] { return signIn(u"teacher@school.example"_s, u"wrong password"_s); },
         AuthErrorCode::WrongPassword},
        {"unknown account", [&] { return signIn(u"nobody@school.example"_s, password); },
         AuthErrorCode::UserNotFound},
        {"badly formed address", [&] { return signIn(u"not-an-address"_s, password); },
         AuthErrorCode::InvalidEmail},
        {"disabled account", [&] { return signIn(u"gone@school.example"_s, password); },
         AuthErrorCode::UserDisabled},
        {"address in use", [&] { return create(u"teacher@school.example"_s, password); },
         AuthErrorCode::EmailAlreadyInUse},
        {"weak password", [&] { return create(u"other@school.example"_s, u"123"_s); },
         AuthErrorCode::WeakPassword},
        {"reset for an unknown account",
         [&] { return auth->sendPasswordResetEmail(u"nobody@school.example"_s); },
         AuthErrorCode::UserNotFound},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorCodeOf(c.call()), c.code) << c.what;
    // No failure may leave a trace: no user, no change signal and no stored token, even after
    // seven attempts in a row.
    EXPECT_FALSE(auth->currentUser().has_value());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(tokens->token.has_value());
}

TEST_F(FirebaseAuthEmulator, ResetEmailIsSentForTheAccount)
{
    emulator->createUser(u"parent@school.example"_s, password);
    const auto auth = backend(tokens);
    await(auth->sendPasswordResetEmail(u"parent@school.example"_s));
    const QList<QJsonObject> codes = emulator->oobCodes();
    // Stops the test here if the list is empty, because first() below needs an element.
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.first().value(u"email"_s).toString(), u"parent@school.example"_s);
    EXPECT_EQ(codes.first().value(u"requestType"_s).toString(), u"PASSWORD_RESET"_s);
}

TEST_F(FirebaseAuthEmulator, IdTokenIsRefreshedBeforeItExpires)
{
    const QString uid = emulator->createUser(u"admin@school.example"_s, password);
    const auto auth = backend(tokens);
    await(auth->signIn(u"admin@school.example"_s, password));
    // The due time is an optional, and it is read here without a check because the sign-in above
    // has just succeeded.
    const Timestamp firstDue = *auth->idTokenRefreshDue();
    // An hour's token, refreshed in its last five minutes.
    EXPECT_EQ(firstDue.toMSecsSinceEpoch() - clock->now().toMSecsSinceEpoch(), (3600 - 300) * 1000);

    // Moves to one second before the refresh is due: 3299 s after sign-in, with the refresh due at
    // 3300 s.
    clock->advanceMSecs(firstDue.toMSecsSinceEpoch() - clock->now().toMSecsSinceEpoch() - 1000);
    await(auth->idToken());
    EXPECT_EQ(*auth->idTokenRefreshDue(), firstDue); // still fresh: no refresh

    // Now 3301 s after sign-in, one second past due, while the old token would still have 299 s to
    // live.
    clock->advanceMSecs(2000);
    // Callers at the same moment share one refresh and get the same new token.
    auto first = auth->idToken();
    // Both calls are made before either is awaited. Awaited in turn, the second would simply find
    // the fresh token and show nothing about sharing.
    auto second = auth->idToken();
    const QString a = await(std::move(first));
    const QString b = await(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(tokenUser(a), uid);
    // The new due time counts from the refresh and not from the old due time: 3301 + 3300 = 6601 s
    // after sign-in.
    EXPECT_EQ(auth->idTokenRefreshDue()->toMSecsSinceEpoch(),
              clock->now().toMSecsSinceEpoch() + (3600 - 300) * 1000);
    EXPECT_TRUE(auth->currentUser().has_value());
}

TEST_F(FirebaseAuthEmulator, RefreshRefusedForADisabledAccountSignsOut)
{
    const QString uid = emulator->createUser(u"admin@school.example"_s, password);
    const auto auth = backend(tokens);
    await(auth->signIn(u"admin@school.example"_s, password));
    // Created after the sign-in, so the single change counted below is the forced sign-out.
    QSignalSpy changes(auth.get(), &AuthBackend::authStateChanged);
    emulator->setDisabled(uid, true);

    // A full hour is past the refresh point at 3300 s, so the next idToken() has to ask the
    // service, which now refuses the account.
    clock->advanceMSecs(3600 * 1000);
    EXPECT_EQ(errorCodeOf(auth->idToken()), AuthErrorCode::UserDisabled);
    EXPECT_FALSE(auth->currentUser().has_value());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(tokens->token.has_value());
    // The refusal also cleared the store, so a later start does not try the dead session again.
    EXPECT_FALSE(await(backend(tokens)->restoreSession()));
}

// The whole backend as the application opens it, with the security rules on: the document store
// reads as the signed-in account (the rules see its ID token), and as nobody once signed out.
TEST_F(FirebaseAuthEmulator, DocumentsAreReadAsTheSignedInAccountUnderTheRules)
{
    if (!orvella::test::FirestoreEmulator::isInstalled())
        GTEST_SKIP() << "The Firestore emulator is not installed.";
    orvella::test::FirestoreEmulator firestore;
    // The rules come from the source tree, so the test checks the project's own firestore.rules
    // and not a copy.
    firestore.setRulesFile(QStringLiteral(ORVELLA_SOURCE_DIR "/firestore.rules"));
    firestore.start();

    const QString operatorUid = emulator->createUser(u"operator@platform.example"_s, password);
    emulator->createUser(u"stranger@platform.example"_s, password);
    RestStoreOptions owner;
    owner.baseUrl = firestore.baseUrl();
    owner.projectId = AuthEmulator::projectId();
    // The Firestore emulator takes the bearer token "owner" as an administrator and skips the
    // rules, so the profile can be written before anyone has signed in.
    owner.accessToken = [] { return u"owner"_s; };
    await(RestDocumentStore(owner).set(
        DocumentPath::parse(u"users/"_s + operatorUid),
        {{u"role"_s, u"superadmin"_s}, {u"email"_s, u"operator@platform.example"_s}}));

    FirebaseServicesOptions options;
    options.apiKey = u"fake-api-key"_s;
    options.projectId = AuthEmulator::projectId();
    options.storageBucket = u"demo-orvella.appspot.com"_s;
    options.appId = u"1:1:web:1"_s;
    options.authEmulatorHost = emulator->host();
    options.firestoreEmulatorHost = firestore.baseUrl().mid(7); // without "http://"
    options.refreshTokens = tokens;
    CloudServices services = openFirebaseServices(std::move(options));
    const DocumentPath profile = DocumentPath::parse(u"users/"_s + operatorUid);

    // The document exists by now, so this error comes from the rules and not from a missing
    // profile.
    EXPECT_EQ(errorCodeOf(services.documents->getDocument(profile)), ErrorCode::PermissionDenied);
    await(services.auth->signIn(u"operator@platform.example"_s, password));
    const DocumentSnapshot read = await(services.documents->getDocument(profile));
    EXPECT_TRUE(read.exists());
    EXPECT_EQ(read.value(u"role"_s), Value(u"superadmin"_s));

    // An account without a profile reads nothing, not even that profile.
    await(services.auth->signOut());
    // The same services object is used for the second account, so the store has to take the token
    // of whoever is signed in at each read.
    await(services.auth->signIn(u"stranger@platform.example"_s, password));
    EXPECT_EQ(errorCodeOf(services.documents->getDocument(profile)), ErrorCode::PermissionDenied);
    await(services.auth->signOut());
    EXPECT_EQ(errorCodeOf(services.documents->getDocument(profile)), ErrorCode::PermissionDenied);
}
