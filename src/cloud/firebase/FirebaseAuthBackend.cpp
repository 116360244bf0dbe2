/*
 * Keeps one user signed in against the account service and hands out ID tokens that are still
 * valid. Signing in, creating an account and restoring a stored session all end in startSession(),
 * which saves the refresh token before the session becomes visible. idToken() renews a token close
 * to its expiry, and callers arriving during a renewal wait for it instead of starting another.
 * Two guards protect the steps after a suspension: a shared flag tells whether this object still
 * exists, and a generation counter tells whether the session is still the same one.
 */
#include "FirebaseAuthBackend.h"

#include "AuthRestError.h"
#include "HttpClient.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace orvella::cloud::firebase {

namespace {

// Thrown by coroutines that resume after the backend was destroyed; it is a free function, so it
// needs nothing of the object.
CloudError cancelled()
{
    return {ErrorCode::Cancelled, QStringLiteral("The account service was closed.")};
}

// Stricter than the parsing of error replies: an answer reported as successful must be a JSON
// object, or the callers would go on with empty tokens.
QJsonObject parseObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw CloudError::internal(
            QStringLiteral("The account service sent a reply that is not a JSON object."));
    return doc.object();
}

// Gives an empty string for a missing key or a value that isn't a string, which callers test with
// isEmpty().
QString text(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString();
}

} // namespace

FirebaseAuthBackend::FirebaseAuthBackend(FirebaseAuthOptions options,
                                         std::shared_ptr<RefreshTokenStore> refreshTokens)
    : m_options(std::move(options)), m_refreshTokens(std::move(refreshTokens)),
      m_http(std::make_unique<HttpClient>(m_options.requestTimeout))
{
    if (!m_options.clock)
        m_options.clock = Clock::system();
    for (QString *url : {&m_options.identityToolkitUrl, &m_options.secureTokenUrl})
        while (url->endsWith(QLatin1Char('/')))
            url->chop(1);
}

// The flag must drop before the signal: callers resumed by it check the flag first and throw
// cancelled() instead of touching members that are about to go.
FirebaseAuthBackend::~FirebaseAuthBackend()
{
    *m_alive = false;
    // Callers waiting for a refresh would otherwise never resume.
    Q_EMIT refreshSettled();
}

std::optional<AuthUser> FirebaseAuthBackend::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

std::optional<Timestamp> FirebaseAuthBackend::idTokenRefreshDue() const
{
    if (!m_session)
        return std::nullopt;
    // The moment from which idToken() stops using the cached token. With an expiry at 3,600,000 ms
    // and a margin of 60 s, that is 3,540,000 ms.
    return Timestamp::fromMSecsSinceEpoch(m_session->expiresAtMSecs -
                                          std::chrono::milliseconds(m_options.refreshMargin).count());
}

// The lifetime arrives as a string of seconds: "1800" gives now plus 1,800,000 ms. A missing,
// non-string, unreadable or non-positive value falls back to 3600 seconds.
qint64 FirebaseAuthBackend::expiryFrom(const QJsonValue &expiresIn) const
{
    bool ok = false;
    qint64 seconds = expiresIn.toString().toLongLong(&ok);
    if (!ok || seconds <= 0)
        seconds = 3600; // the documented lifetime of an ID token
    return m_options.clock->now().toMSecsSinceEpoch() + seconds * 1000;
}

// The options are read before the suspension; afterwards only the reply is used, so this coroutine
// can finish even if the backend is gone. Its callers check for that.
QCoro::Task<QJsonObject> FirebaseAuthBackend::identityCall(QString method, QJsonObject body)
{
    QNetworkRequest request(QUrl(m_options.identityToolkitUrl + QStringLiteral("/v1/accounts:") + method));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // In a header rather than the query, so that no error text quoting the URL carries it.
    request.setRawHeader("X-Goog-Api-Key", m_options.apiKey.toUtf8());
    auto sending = m_http->send(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    const HttpResponse reply = co_await std::move(sending);
    if (!reply.ok())
        throw AuthRestError::fromReply(reply.status, reply.body);
    co_return parseObject(reply.body);
}

QCoro::Task<QJsonObject> FirebaseAuthBackend::exchangeRefreshToken(QString refreshToken)
{
    QNetworkRequest request(QUrl(m_options.secureTokenUrl + QStringLiteral("/v1/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("X-Goog-Api-Key", m_options.apiKey.toUtf8());
    // The token is percent-encoded because it stands in a form body, where a plain "+" would be
    // read as a space and "&" would end the field.
    const QByteArray form = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken);
    auto sending = m_http->send(request, "POST", form);
    const HttpResponse reply = co_await std::move(sending);
    if (!reply.ok())
        throw AuthRestError::fromReply(reply.status, reply.body);
    const QJsonObject tokens = parseObject(reply.body);
    if (text(tokens, QStringLiteral("id_token")).isEmpty())
        throw CloudError::internal(QStringLiteral("The token service's answer holds no ID token."));
    co_return tokens;
}

// The common end of each way into a session. The refresh token is saved first, so if saving
// throws, the previous session and its generation stay as they were.
QCoro::Task<AuthUser> FirebaseAuthBackend::startSession(Session session)
{
    // A local share of the store keeps it alive while the save is running, even if the backend is
    // destroyed meanwhile.
    const std::shared_ptr<RefreshTokenStore> tokenStore = m_refreshTokens;
    if (session.user.uid.isEmpty() || session.idToken.isEmpty() || session.refreshToken.isEmpty())
        throw CloudError::internal(
            QStringLiteral("The account service's answer lacks the account or its tokens."));
    const auto alive = m_alive;
    auto saving = tokenStore->save(session.refreshToken);
    co_await std::move(saving);
    if (!*alive)
        throw cancelled();
    // Makes a refresh still running for the previous session recognise that its answer is out of
    // date.
    ++m_generation;
    m_refreshFailure.reset();
    m_session = std::move(session);
    // Copied before the signal, because a slot may sign out and reset the session; the result must
    // not depend on it.
    const AuthUser user = m_session->user;
    Q_EMIT authStateChanged();
    co_return user;
}

// Not a coroutine itself: it passes on the task of passwordSession(), which owns the moved
// strings. createAccount() works the same way with another method name.
QCoro::Task<AuthUser> FirebaseAuthBackend::signIn(QString email, QString password)
{
    return passwordSession(QStringLiteral("signInWithPassword"), std::move(email), std::move(password));
}

QCoro::Task<AuthUser> FirebaseAuthBackend::createAccount(QString email, QString password)
{
    return passwordSession(QStringLiteral("signUp"), std::move(email), std::move(password));
}

QCoro::Task<AuthUser> FirebaseAuthBackend::passwordSession(QString method, QString email, QString password)
{
    const auto alive = m_alive;
    auto call = identityCall(std::move(method), QJsonObject{{QStringLiteral("email"), email},
                                                            {QStringLiteral("password"), password},
                                                            {QStringLiteral("returnSecureToken"), true}});
    const QJsonObject reply = co_await std::move(call);
    if (!*alive)
        throw cancelled();
    // Missing fields come through as empty strings here and are rejected by startSession(), so
    // they aren't checked twice. This endpoint spells the lifetime expiresIn; the token endpoint
    // spells it expires_in.
    auto starting =
        startSession({{text(reply, QStringLiteral("localId")), text(reply, QStringLiteral("email"))},
                      text(reply, QStringLiteral("idToken")),
                      text(reply, QStringLiteral("refreshToken")),
                      expiryFrom(reply.value(QStringLiteral("expiresIn")))});
    co_return co_await std::move(starting);
}

QCoro::Task<> FirebaseAuthBackend::sendPasswordResetEmail(QString email)
{
    auto call = identityCall(QStringLiteral("sendOobCode"),
                             QJsonObject{{QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")},
                                         {QStringLiteral("email"), email}});
    co_await std::move(call);
}

// Drops the session in memory only. Callers clear the stored token and emit authStateChanged()
// themselves, once the store has answered.
void FirebaseAuthBackend::endSession()
{
    ++m_generation;
    m_session.reset();
}

QCoro::Task<> FirebaseAuthBackend::signOut()
{
    const std::shared_ptr<RefreshTokenStore> tokenStore = m_refreshTokens;
    // Signed out at once; forgetting the stored token may take the keychain a moment.
    const auto alive = m_alive;
    // Done before the first suspension, so idToken() already returns an empty string while the
    // store is being cleared, and a refresh in flight finds its generation outdated.
    endSession();
    auto clearing = tokenStore->clear();
    co_await std::move(clearing);
    if (*alive)
        Q_EMIT authStateChanged();
}

// Returns an empty string when nobody is signed in. Otherwise the cached token is returned while
// it outlasts the margin; after that the caller either starts the refresh or joins the one
// running.
QCoro::Task<QString> FirebaseAuthBackend::idToken()
{
    if (!m_session)
        co_return QString();
    const qint64 margin = std::chrono::milliseconds(m_options.refreshMargin).count();
    // A copy: QCoro's return_value moves from an lvalue, which would empty the session's token.
    if (m_options.clock->now().toMSecsSinceEpoch() + margin < m_session->expiresAtMSecs)
        co_return QString(m_session->idToken);
    const auto alive = m_alive;
    // Only one exchange runs at a time, so callers share its outcome. The signal carries no
    // result, which is why a failure is left in m_refreshFailure for the waiting callers to throw.
    if (m_refreshing) {
        co_await qCoro(this, &FirebaseAuthBackend::refreshSettled);
        if (!*alive)
            throw cancelled();
        if (m_refreshFailure)
            throw *m_refreshFailure;
    } else {
        auto refreshing = refresh();
        co_await std::move(refreshing);
        if (!*alive)
            throw cancelled();
    }
    // The session is looked up again because it may have ended or been replaced during the wait.
    // The conditional yields a temporary copy, so the stored token isn't moved from.
    co_return m_session ? m_session->idToken : QString();
}

// Needs a session on entry, as idToken() ensures. Failures reach the starter as an exception and
// waiting callers through m_refreshFailure, so both must be set on that path.
QCoro::Task<> FirebaseAuthBackend::refresh()
{
    const std::shared_ptr<RefreshTokenStore> tokenStore = m_refreshTokens;
    const auto alive = m_alive;
    const quint64 generation = m_generation;
    m_refreshing = true;
    m_refreshFailure.reset();
    // Kept outside the handler because C++ doesn't allow co_await inside a catch block, and
    // clearing the store below has to be awaited.
    std::optional<CloudError> failure;
    QJsonObject tokens;
    try {
        auto exchange = exchangeRefreshToken(m_session->refreshToken);
        tokens = co_await std::move(exchange);
    } catch (const CloudError &error) {
        failure = error;
    }
    if (!*alive)
        throw cancelled();
    // Reset before any signal, so that a caller resumed by it can start a new refresh if it needs
    // one.
    m_refreshing = false;
    if (generation != m_generation) {
        // Signed out or into another account meanwhile: this answer belongs to no session.
        Q_EMIT refreshSettled();
        co_return;
    }
    if (failure) {
        m_refreshFailure = failure;
        // When the session isn't over, for instance after a network failure, it is kept and the
        // next idToken() call tries again.
        const bool over = AuthRestError::endsSession(failure->code());
        if (over) {
            endSession();
            auto clearing = tokenStore->clear();
            co_await std::move(clearing);
            // The object went away while the store was clearing: throw the local copy of the
            // failure and touch no member.
            if (!*alive)
                throw *failure;
        }
        Q_EMIT refreshSettled();
        if (over)
            Q_EMIT authStateChanged();
        throw *failure;
    }
    const QString newRefreshToken = text(tokens, QStringLiteral("refresh_token"));
    m_session->idToken = text(tokens, QStringLiteral("id_token"));
    m_session->expiresAtMSecs = expiryFrom(tokens.value(QStringLiteral("expires_in")));
    // An answer without a refresh token, or with the same one, leaves the stored token alone. Only
    // a different one replaces it, both in the session and in the store.
    const bool rotated = !newRefreshToken.isEmpty() && newRefreshToken != m_session->refreshToken;
    if (rotated)
        m_session->refreshToken = newRefreshToken;
    // Waiting callers go on as soon as the session holds the new token, without waiting for the
    // store. What follows uses only locals, so it doesn't matter what they do to the backend.
    Q_EMIT refreshSettled();
    if (rotated) {
        auto saving = tokenStore->save(newRefreshToken);
        co_await std::move(saving);
    }
}

// Rebuilds a session from the stored refresh token in two requests, one for the tokens and one for
// the account. Service failures aren't thrown but give false, so the caller can simply offer to
// sign in.
QCoro::Task<bool> FirebaseAuthBackend::restoreSession()
{
    const std::shared_ptr<RefreshTokenStore> tokenStore = m_refreshTokens;
    const auto alive = m_alive;
    auto loading = tokenStore->load();
    const std::optional<QString> stored = co_await std::move(loading);
    if (!*alive || !stored || stored->isEmpty() || m_session)
        co_return false;
    // Remembered before the requests, so that a sign-in, or a sign-in followed by a sign-out, is
    // noticed at the end even if no session exists then.
    const quint64 generation = m_generation;
    std::optional<CloudError> failure;
    Session session;
    try {
        auto exchange = exchangeRefreshToken(*stored);
        const QJsonObject tokens = co_await std::move(exchange);
        if (!*alive)
            co_return false;
        session.idToken = text(tokens, QStringLiteral("id_token"));
        session.refreshToken = text(tokens, QStringLiteral("refresh_token"));
        // The service need not send a new refresh token; the stored one stays in use then, as
        // startSession() refuses an empty one.
        if (session.refreshToken.isEmpty())
            session.refreshToken = *stored;
        session.expiresAtMSecs = expiryFrom(tokens.value(QStringLiteral("expires_in")));
        // The token service names the account but not its e-mail address.
        auto lookup =
            identityCall(QStringLiteral("lookup"), QJsonObject{{QStringLiteral("idToken"), session.idToken}});
        const QJsonObject accounts = co_await std::move(lookup);
        const QJsonObject account = accounts.value(QStringLiteral("users")).toArray().first().toObject();
        session.user = {text(account, QStringLiteral("localId")), text(account, QStringLiteral("email"))};
    } catch (const CloudError &error) {
        failure = error;
    }
    if (!*alive)
        co_return false;
    if (failure) {
        // Only a refusal that ends the session clears the stored token. After a temporary failure
        // it is kept, so a later start can try again.
        if (AuthRestError::endsSession(failure->code())) {
            auto clearing = tokenStore->clear();
            co_await std::move(clearing);
        }
        co_return false;
    }
    if (generation != m_generation || m_session || session.user.uid.isEmpty())
        co_return false; // someone signed in by hand meanwhile, and that wins
    // Saves the refresh token again, which matters when the exchange returned a new one, and
    // announces the session as an ordinary sign-in does.
    auto starting = startSession(std::move(session));
    co_await std::move(starting);
    co_return true;
}

} // namespace orvella::cloud::firebase
