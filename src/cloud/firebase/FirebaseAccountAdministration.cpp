/*
 * Manages the accounts of one project by sending administrative requests to the account service.
 * The public methods only build a JSON body and pick a method suffix; one shared coroutine fetches
 * the access token, sends the request and turns a refused reply into an exception. Lookups and
 * listings convert the returned user objects with the same helper. Nothing is cached, so each call
 * asks the service again.
 */
#include "FirebaseAccountAdministration.h"

#include "AuthRestError.h"
#include "HttpClient.h"
#include "cloud/CloudError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace orvella::cloud::firebase {

namespace {

// Absent fields don't fail: a missing id or address becomes an empty string, and a missing
// disabled flag means the account is enabled.
AccountRecord recordOf(const QJsonObject &user)
{
    return {user.value(QStringLiteral("localId")).toString(), user.value(QStringLiteral("email")).toString(),
            user.value(QStringLiteral("disabled")).toBool()};
}

} // namespace

// The timeout is read from m_options, not from the parameter, which has been moved from by then.
// This relies on m_options being declared before m_http in the class.
FirebaseAccountAdministration::FirebaseAccountAdministration(AccountAdministrationOptions options)
    : m_options(std::move(options)), m_http(std::make_unique<HttpClient>(m_options.requestTimeout))
{
    // Checked here because call() dereferences the token source and puts the project id in each
    // URL without looking again.
    if (m_options.projectId.isEmpty() || !m_options.accessTokens)
        throw CloudError::invalidArgument(
            QStringLiteral("Account administration needs a project id and administrative credentials."));
}

// Defined here, where HttpClient is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
FirebaseAccountAdministration::~FirebaseAccountAdministration() = default;

// The arguments are taken by value because a coroutine outlives the expression that called it, and
// references to temporaries would dangle after the first suspension.
QCoro::Task<QJsonObject> FirebaseAccountAdministration::call(QByteArray verb, QString method,
                                                             QJsonObject body, QString query)
{
    // The token is awaited before the request is built, so that nothing of this object is needed after.
    auto fetching = m_options.accessTokens->idToken();
    const QString token = co_await std::move(fetching);
    // The suffix carries its own colon: for project "demo", ":delete" gives
    // /v1/projects/demo/accounts:delete, while an empty suffix gives /v1/projects/demo/accounts,
    // the address that creates accounts.
    QUrl url(m_options.identityToolkitUrl + QStringLiteral("/v1/projects/") + m_options.projectId +
             QStringLiteral("/accounts") + method);
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // A GET goes out without a body, whatever was passed as one; its parameters travel in the
    // query.
    auto sending = m_http->send(
        request, verb, verb == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
    const HttpResponse reply = co_await std::move(sending);
    if (!reply.ok())
        throw AuthRestError::fromReply(reply.status, reply.body);
    // A successful reply that isn't a JSON object comes back as an empty object, so callers that
    // need a field must check for it, as createUser() does with the id.
    co_return QJsonDocument::fromJson(reply.body).object();
}

QCoro::Task<QString> FirebaseAccountAdministration::createUser(QString email, QString password)
{
    auto calling = call("POST", QString(),
                        {{QStringLiteral("email"), email},
                         {QStringLiteral("password"), password},
                         {QStringLiteral("emailVerified"), false}});
    const QJsonObject answer = co_await std::move(calling);
    const QString uid = answer.value(QStringLiteral("localId")).toString();
    // The uid is the whole result, and callers can't address the account without it, so an answer
    // lacking it counts as a failure.
    if (uid.isEmpty())
        throw CloudError::internal(QStringLiteral("The account service created an account without an id."));
    co_return uid;
}

QCoro::Task<> FirebaseAccountAdministration::deleteUser(QString uid)
{
    auto calling = call("POST", QStringLiteral(":delete"), {{QStringLiteral("localId"), uid}});
    co_await std::move(calling);
}

QCoro::Task<> FirebaseAccountAdministration::setPassword(QString uid, QString password)
{
    auto calling = call("POST", QStringLiteral(":update"),
                        {{QStringLiteral("localId"), uid}, {QStringLiteral("password"), password}});
    co_await std::move(calling);
}

QCoro::Task<> FirebaseAccountAdministration::setDisabled(QString uid, bool disabled)
{
    // The field is named disableUser in an update, but disabled when an account is created or read
    // back, as in createImportedUser() and recordOf().
    auto calling = call("POST", QStringLiteral(":update"),
                        {{QStringLiteral("localId"), uid}, {QStringLiteral("disableUser"), disabled}});
    co_await std::move(calling);
}

QCoro::Task<std::optional<AccountRecord>> FirebaseAccountAdministration::findByEmail(QString email)
{
    // The lookup takes a list of addresses, so the single one is wrapped in an array. An unknown
    // address isn't an error: the answer then has no users and the result is nullopt.
    auto calling = call("POST", QStringLiteral(":lookup"), {{QStringLiteral("email"), QJsonArray{email}}});
    const QJsonObject answer = co_await std::move(calling);
    const QJsonArray users = answer.value(QStringLiteral("users")).toArray();
    if (users.isEmpty())
        co_return std::nullopt;
    co_return recordOf(users.first().toObject());
}

// Unlike createUser() this sends the uid along and no password. The reply's content is ignored,
// since the caller already knows the uid; a refusal still throws from call().
QCoro::Task<> FirebaseAccountAdministration::createImportedUser(ImportedAccount account)
{
    QJsonObject body{{QStringLiteral("localId"), account.uid},
                     {QStringLiteral("email"), account.email},
                     {QStringLiteral("emailVerified"), false},
                     {QStringLiteral("disabled"), account.disabled}};
    if (!account.displayName.isEmpty())
        body.insert(QStringLiteral("displayName"), account.displayName);
    auto calling = call("POST", QString(), body);
    co_await std::move(calling);
}

QCoro::Task<std::optional<AccountRecord>> FirebaseAccountAdministration::findByUid(QString uid)
{
    auto calling = call("POST", QStringLiteral(":lookup"), {{QStringLiteral("localId"), QJsonArray{uid}}});
    const QJsonObject answer = co_await std::move(calling);
    const QJsonArray users = answer.value(QStringLiteral("users")).toArray();
    if (users.isEmpty())
        co_return std::nullopt;
    co_return recordOf(users.first().toObject());
}

QCoro::Task<> FirebaseAccountAdministration::sendPasswordResetEmail(QString email)
{
    auto calling = call("POST", QStringLiteral(":sendOobCode"),
                        {{QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")},
                         {QStringLiteral("email"), email}});
    co_await std::move(calling);
}

// Collects the pages one after another. The first request has no token; if its answer names "A",
// the second request sends "A", and an answer without a token ends the loop. A failure on a later
// page throws, and the accounts gathered so far are dropped.
QCoro::Task<QList<AccountRecord>> FirebaseAccountAdministration::listUsers()
{
    QList<AccountRecord> accounts;
    QString pageToken;
    do {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("maxResults"), QStringLiteral("1000"));
        if (!pageToken.isEmpty())
            query.addQueryItem(QStringLiteral("nextPageToken"), pageToken);
        auto calling = call("GET", QStringLiteral(":batchGet"), {}, query.toString(QUrl::FullyEncoded));
        const QJsonObject page = co_await std::move(calling);
        for (const QJsonValue &user : page.value(QStringLiteral("users")).toArray())
            accounts.append(recordOf(user.toObject()));
        // The page's accounts are already appended at this point, so leaving the loop loses none
        // of them. With a single page both tokens are empty and the loop ends here too.
        const QString next = page.value(QStringLiteral("nextPageToken")).toString();
        // A page that repeats its token would never end.
        if (next == pageToken)
            break;
        pageToken = next;
    } while (!pageToken.isEmpty());
    co_return accounts;
}

} // namespace orvella::cloud::firebase
