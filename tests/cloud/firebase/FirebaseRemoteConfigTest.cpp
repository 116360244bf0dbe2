/*
 * Drives the Remote Config client over HTTP against a loopback server that plays both the
 * installation registration and the template fetch. The client registers first, and the fake
 * accepts a fetch only if it carries the id and auth token from that registration. The fixture
 * points both service addresses at the one server and sets defaults, a minimum fetch interval and
 * a manual clock. Tests choose the next reply, call fetchAndActivate, and then check the values
 * read and the requests the server recorded.
 */
#include "cloud/firebase/FirebaseRemoteConfig.h"

#include "LoopbackServer.h"
#include "cloud/CloudError.h"
#include "cloud/firebase/FirebaseInstallations.h"
#include "support/Await.h"
#include "support/ErrorCode.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using namespace orvella::cloud::firebase;
using orvella::test::HttpReply;
using orvella::test::HttpRequest;
using orvella::test::LoopbackServer;

namespace {

// A body that is not a JSON object becomes an empty object, so its fields read as empty strings
// and the checks in the fake refuse it.
QJsonObject json(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// Answers as the Installations API and Remote Config's fetch do for project "p"; `fetchReply`
// says what the next fetch gets once the installation checks out.
struct FakeConfigService {
    // The id the client sent when it last registered. A fetch must repeat it, and the tests check
    // its form.
    QString fid;
    HttpReply fetchReply;
    std::optional<HttpReply> installationReply; // when set, replaces the registration's answer

    HttpReply handle(const HttpRequest &request)
    {
        // Checked before the path, so a wrong key fails the first request a client makes,
        // whichever service it is for.
        if (request.header("x-goog-api-key") != "key-1")
            return {
                400,
                R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})"};
        const QString path = request.url.path();
        if (path == u"/v1/projects/p/installations"_s) {
            // Returns before an id is recorded, so a replaced answer leaves no registration
            // behind.
            if (installationReply)
                return *installationReply;
            const QJsonObject body = json(request.body);
            fid = body.value(u"fid"_s).toString();
            if (body.value(u"appId"_s).toString() != u"1:123:web:abc"_s ||
                body.value(u"authVersion"_s).toString() != u"FIS_v2"_s)
                return {400,
                        R"({"error":{"code":400,"message":"Invalid request","status":"INVALID_ARGUMENT"}})"};
            // Echoes the id the client proposed. The lifetime is a string with its unit, and
            // 604800 s is seven days, far more than the 122 s the clock moves in these tests, so
            // one registration is enough.
            return {200,
                    QJsonDocument(QJsonObject{{u"name"_s, QString(u"projects/123/installations/"_s + fid)},
                                              {u"fid"_s, fid},
                                              {u"refreshToken"_s, u"fis-refresh"_s},
                                              {u"authToken"_s, QJsonObject{{u"token"_s, u"fis-auth"_s},
                                                                           {u"expiresIn"_s, u"604800s"_s}}}})
                        .toJson()};
        }
        if (path == u"/v1/projects/p/namespaces/firebase:fetch"_s) {
            const QJsonObject body = json(request.body);
            // Before any registration the recorded id is empty and would match a missing one. The
            // token check still refuses such a fetch.
            if (body.value(u"app_instance_id"_s).toString() != fid ||
                body.value(u"app_instance_id_token"_s).toString() != u"fis-auth"_s)
                return {
                    403,
                    R"({"error":{"code":403,"message":"Installation not found.","status":"PERMISSION_DENIED"}})"};
            return fetchReply;
        }
        // Any other path gets a 404, so a wrongly built address shows up as an error in the test.
        return {404, R"({"error":{"code":404,"message":"Not found","status":"NOT_FOUND"}})"};
    }
};

// Member order matters: the server's handler uses the service, and the client uses the server.
// Destruction runs in reverse, so the client goes first and the service last. The handler captures
// this, so the fixture has to stay where it was built.
struct ConfigFixture {
    FakeConfigService service;
    LoopbackServer server{[this](const HttpRequest &request) { return service.handle(request); }};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<FirebaseRemoteConfig> config;

    ConfigFixture()
    {
        FirebaseRemoteConfigOptions options;
        options.apiKey = u"key-1"_s;
        options.projectId = u"p"_s;
        options.appId = u"1:123:web:abc"_s;
        options.remoteConfigUrl = server.baseUrl();
        options.installationsUrl = server.baseUrl();
        options.clock = clock;
        config = std::make_unique<FirebaseRemoteConfig>(std::move(options));
        // First the fetch timeout of 5 s, then the minimum interval of 60 s between fetches. That
        // is why the tests step the clock by 61 s.
        config->setConfigSettings({std::chrono::milliseconds(5'000), std::chrono::milliseconds(60'000)});
        // Defaults are native numbers and booleans, while the template sends strings, so the
        // getters have to handle both forms.
        config->setDefaults(
            {{u"latest_build"_s, 1}, {u"force_update"_s, false}, {u"store_url"_s, u"default"_s}});
    }
    // Counts by the end of the path, which leaves registrations out. It covers refused fetches
    // too, since it looks at requests and not at replies.
    int fetches() const
    {
        return int(std::count_if(server.requests().cbegin(), server.requests().cend(),
                                 [](const HttpRequest &r) { return r.url.path().endsWith(u":fetch"_s); }));
    }
};

// Puts a complete JSON object into a template reply: {"a":"1"} becomes
// {"entries":{"a":"1"},"state":"UPDATE","templateVersion":"7"}.
HttpReply entries(const QByteArray &entriesJson)
{
    return {200, R"({"entries":)" + entriesJson + R"(,"state":"UPDATE","templateVersion":"7"})"};
}

} // namespace

TEST(FirebaseRemoteConfig, FetchActivatesTheTemplateOverTheDefaults)
{
    ConfigFixture f;
    f.service.fetchReply = entries(R"({"latest_build":"42","force_update":"true","ratio":"0.25"})");
    EXPECT_TRUE(await(f.config->fetchAndActivate()));
    EXPECT_EQ(f.config->getInt(u"latest_build"_s), 42);
    EXPECT_TRUE(f.config->getBool(u"force_update"_s));
    EXPECT_DOUBLE_EQ(f.config->getDouble(u"ratio"_s), 0.25);
    EXPECT_EQ(f.config->getString(u"store_url"_s), u"default"_s); // not in the template
    // A key found in neither the template nor the defaults reads as an empty string.
    EXPECT_EQ(f.config->getString(u"unknown"_s), QString());

    // The installation was registered once, with a well-formed id, and the fetch named it.
    EXPECT_EQ(f.service.fid.size(), 22);
    // The id is base64url text. A first character with the bits 0111xx has a value from 28 to 31,
    // and those are the letters c to f.
    EXPECT_TRUE(u"cdef"_s.contains(f.service.fid.front())) << f.service.fid.toStdString();
    EXPECT_EQ(f.server.requests().first().url.path(), u"/v1/projects/p/installations"_s);
    // At this point the last request is the first fetch. The client holds no template yet, so it
    // has no tag of its own to send.
    EXPECT_EQ(f.server.requests().last().header("if-none-match"), "*");

    // Within the minimum interval nothing is asked; after it, an unchanged template activates nothing.
    EXPECT_FALSE(await(f.config->fetchAndActivate()));
    // Still one fetch: the second call returned false without reaching the server.
    EXPECT_EQ(f.fetches(), 1);
    // One second past the 60 s interval, so the next call has to ask the server.
    f.clock->advanceMSecs(61'000);
    f.service.fetchReply = {200, R"({"state":"NO_CHANGE"})"};
    EXPECT_FALSE(await(f.config->fetchAndActivate()));
    EXPECT_EQ(f.fetches(), 2);
    // NO_CHANGE comes without entries, and that must not be taken as an empty template that wipes
    // the active 42.
    EXPECT_EQ(f.config->getInt(u"latest_build"_s), 42);

    // A project without a template: only the defaults count.
    f.clock->advanceMSecs(61'000);
    // This activation returns true because the values in force do change: latest_build goes from
    // the template's 42 back to the default 1.
    f.service.fetchReply = {200, R"({"state":"NO_TEMPLATE"})"};
    EXPECT_TRUE(await(f.config->fetchAndActivate()));
    EXPECT_EQ(f.config->getInt(u"latest_build"_s), 1);
    EXPECT_EQ(f.server.requests().size(), 4); // one registration, three fetches
}

TEST(FirebaseRemoteConfig, FailuresKeepTheActiveValues)
{
    // The first two cases carry a status name in their error body. The 503 holds only HTML, so its
    // code has to come from the HTTP status. The last two arrive as 200 and still count as
    // failures, one for broken JSON and one for a state that brings no usable template.
    const QList<std::pair<HttpReply, QString>> cases{
        {{403,
          R"({"error":{"code":403,"message":"Firebase Remote Config API has not been used in project 123.","status":"PERMISSION_DENIED"}})"},
         ErrorCode::PermissionDenied},
        {{429, R"({"error":{"code":429,"message":"Quota exceeded.","status":"RESOURCE_EXHAUSTED"}})"},
         ErrorCode::ResourceExhausted},
        {{503, "<html>Service Unavailable</html>", {}}, ErrorCode::Unavailable},
        {{200, "{\"entries\": {\"latest_build\": "}, ErrorCode::Internal}, // cut short
        {{200, R"({"state":"INSTANCE_STATE_UNSPECIFIED"})"}, ErrorCode::Unavailable},
    };
    // A fresh fixture for each case, so neither throttle nor values carry over from the case
    // before.
    for (const auto &[reply, code] : cases) {
        ConfigFixture f;
        f.service.fetchReply = entries(R"({"latest_build":"42"})");
        // Puts 42 in force first. It differs from the default 1, so the check after the failure
        // can tell kept values from a fall back to the defaults.
        ASSERT_TRUE(await(f.config->fetchAndActivate()));
        // Without this step the throttle would answer the call itself, and the failing reply would
        // not be requested.
        f.clock->advanceMSecs(61'000);
        f.service.fetchReply = reply;
        EXPECT_EQ(errorCodeOf(f.config->fetchAndActivate()), code) << reply.body.toStdString();
        EXPECT_EQ(f.config->getInt(u"latest_build"_s), 42);
        // The failed fetch does not count for the throttle: the next one asks again.
        f.service.fetchReply = entries(R"({"latest_build":"43"})");
        EXPECT_TRUE(await(f.config->fetchAndActivate()));
        EXPECT_EQ(f.config->getInt(u"latest_build"_s), 43);
    }
}

TEST(FirebaseRemoteConfig, InstallationAndKeyErrorsAndTimeOut)
{
    {
        ConfigFixture f;
        f.service.installationReply = HttpReply{
            403,
            R"({"error":{"code":403,"message":"Requests from this Android client application are blocked.","status":"PERMISSION_DENIED"}})"};
        EXPECT_EQ(errorCodeOf(f.config->fetchAndActivate()), ErrorCode::PermissionDenied);
        // A refused registration ends the call, since a fetch needs the id and token it would have
        // given.
        EXPECT_EQ(f.fetches(), 0);
    }
    {
        ConfigFixture f;
        FirebaseRemoteConfigOptions options;
        options.apiKey = u"wrong"_s;
        options.projectId = u"p"_s;
        options.appId = u"1:123:web:abc"_s;
        options.remoteConfigUrl = f.server.baseUrl();
        options.installationsUrl = f.server.baseUrl();
        // A second client on the same server. The fixture's own client holds the right key and
        // makes no request in this block.
        FirebaseRemoteConfig wrongKey(options);
        EXPECT_EQ(errorCodeOf(wrongKey.fetchAndActivate()), ErrorCode::InvalidArgument);
    }
    {
        // This server leaves the request unanswered, so only the client's own deadline can end the
        // call.
        LoopbackServer silent([](const HttpRequest &) { return HttpReply{200, {}, {}, false}; });
        FirebaseRemoteConfigOptions options;
        options.apiKey = u"key-1"_s;
        options.projectId = u"p"_s;
        options.appId = u"1:123:web:abc"_s;
        options.remoteConfigUrl = silent.baseUrl();
        options.installationsUrl = silent.baseUrl();
        FirebaseRemoteConfig config(options);
        // A timeout of 300 ms keeps the wait short, and an interval of 0 rules out the throttle.
        config.setConfigSettings({std::chrono::milliseconds(300), std::chrono::milliseconds(0)});
        EXPECT_EQ(errorCodeOf(config.fetchAndActivate()), ErrorCode::DeadlineExceeded);
    }
}
