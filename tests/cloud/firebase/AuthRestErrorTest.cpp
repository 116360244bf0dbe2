/*
 * Checks how failed replies and failed transports of the sign-in services become CloudError codes.
 * The first test hands status and body pairs straight to AuthRestError::fromReply, with no
 * network. The second drives FirebaseAuthBackend::signIn against loopback ports that refuse, stall
 * or cut the reply short. Both look at the message as well as the code.
 */
#include "cloud/firebase/AuthRestError.h"

#include "LoopbackServer.h"
#include "MemoryRefreshTokens.h"
#include "cloud/AuthBackend.h"
#include "cloud/firebase/FirebaseAuthBackend.h"
#include "support/Await.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using namespace orvella::cloud::firebase;
using orvella::test::HttpReply;
using orvella::test::HttpRequest;
using orvella::test::LoopbackServer;

namespace {

// The message is pasted in twice and unescaped, so it must hold no quote or backslash, or the body
// stops being JSON.
QByteArray serviceError(int status, const char *message)
{
    return R"({"error":{"code":)" + QByteArray::number(status) + R"(,"message":")" + message +
           R"(","errors":[{"message":")" + message + R"(","domain":"global","reason":"invalid"}]}})";
}

} // namespace

// The replies of the Identity Toolkit and Secure Token APIs, as they come.
TEST(AuthRestError, ServiceCodesBecomeTheClientCodes)
{
    // The rows cover a bare service code, a code followed by " : " and a sentence, and bodies with
    // a status name. The last four have no code with a mapping of its own, so the general error is
    // expected: 400 with SOMETHING_NEW gives InvalidArgument, an HTML page at 502 Unavailable, an
    // empty body at 404 NotFound.
    const QList<std::tuple<int, QByteArray, QString>> cases{
        {400, serviceError(400, "EMAIL_NOT_FOUND"), AuthErrorCode::UserNotFound},
        {400, serviceError(400, "INVALID_PASSWORD"), AuthErrorCode::WrongPassword},
        {400, serviceError(400, "INVALID_LOGIN_CREDENTIALS"), AuthErrorCode::InvalidCredential},
        {400, serviceError(400, "USER_DISABLED"), AuthErrorCode::UserDisabled},
        {400, serviceError(400, "INVALID_EMAIL"), AuthErrorCode::InvalidEmail},
        {400, serviceError(400, "EMAIL_EXISTS"), AuthErrorCode::EmailAlreadyInUse},
        {400, serviceError(400, "WEAK_PASSWORD : Password should be at least 6 characters"),
         AuthErrorCode::WeakPassword},
        {400,
         serviceError(
             400, "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled due "
                  "to many failed login attempts."),
         u"too-many-requests"_s},
        {400, R"({"error":{"code":400,"message":"TOKEN_EXPIRED","status":"INVALID_ARGUMENT"}})",
         u"user-token-expired"_s},
        {400, R"({"error":{"code":400,"message":"INVALID_REFRESH_TOKEN","status":"INVALID_ARGUMENT"}})",
         u"invalid-user-token"_s},
        {400,
         R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})",
         u"invalid-api-key"_s},
        {403, R"({"error":{"code":403,"message":"Requests are blocked.","status":"PERMISSION_DENIED"}})",
         ErrorCode::PermissionDenied},
        {400, serviceError(400, "SOMETHING_NEW"), ErrorCode::InvalidArgument},
        {502, "<html>Bad Gateway</html>", ErrorCode::Unavailable},
        {404, "", ErrorCode::NotFound},
    };
    for (const auto &[status, body, code] : cases) {
        const CloudError error = AuthRestError::fromReply(status, body);
        EXPECT_EQ(error.code(), code) << body.toStdString();
        // The message is for people: never the bare service code.
        EXPECT_FALSE(error.message().isEmpty());
        // EMAIL_NOT_FOUND passed through as it is would trip the first half, INVALID_PASSWORD the
        // second.
        EXPECT_FALSE(error.message().contains(u"_NOT_"_s) || error.message().startsWith(u"INVALID_"_s))
            << error.message().toStdString();
    }
    // The sentence after the colon has to survive the mapping, because it tells the user which
    // rule the password broke.
    const CloudError weak = AuthRestError::fromReply(
        400, serviceError(400, "WEAK_PASSWORD : Password should be at least 6 characters"));
    EXPECT_TRUE(weak.message().contains(u"at least 6 characters"_s)) << weak.message().toStdString();
}

// Transport failures: unavailable or deadline-exceeded, and neither the API key nor the password in
// the message (messages reach the log).
TEST(AuthRestError, NetworkFailuresAreUnavailableAndLeakNoSecret)
{
    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. The server is destroyed at the end of the
        // block, so nothing listens on the remembered number and the connection is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        closedPort = closed.serverPort();
    }
    LoopbackServer silent([](const HttpRequest &) { return HttpReply{200, {}, {}, false}; });
    LoopbackServer truncated([](const HttpRequest &) {
        // The header promises 500 bytes but the body has 26 and stops inside the object. Status
        // 200 must not make this a success.
        return HttpReply{200, R"({"localId":"u1","idToken":)", {{"Content-Length", "500"}}};
    });
    const QList<std::pair<QString, QString>> cases{
        {u"http://127.0.0.1:%1"_s.arg(closedPort), ErrorCode::Unavailable},
        {silent.baseUrl(), ErrorCode::DeadlineExceeded},
        {truncated.baseUrl(), ErrorCode::Unavailable},
    };
    for (const auto &[url, code] : cases) {
        FirebaseAuthOptions options;
        options.apiKey = u"SECRET-API-KEY"_s;
        options.identityToolkitUrl = url;
        options.secureTokenUrl = url;
        // Short, because the silent server's case ends only when this time is up.
        options.requestTimeout = std::chrono::milliseconds(500);
        FirebaseAuthBackend auth(options, std::make_shared<orvella::test::MemoryRefreshTokens>());
        try {
            await(auth.signIn(u"a@school.example"_s, u"SECRET-PASSWORD"_s));
            ADD_FAILURE() << "signed in through " << url.toStdString();
        } catch (const CloudError &error) {
            EXPECT_EQ(error.code(), code) << url.toStdString() << ": " << error.message().toStdString();
            // The key and the password both start with SECRET, so one search covers the two.
            EXPECT_FALSE(error.message().contains(u"SECRET"_s)) << error.message().toStdString();
        }
        // A failed sign-in must leave no user behind, not even after the half reply that already
        // carried a localId.
        EXPECT_FALSE(auth.currentUser().has_value());
    }
}
