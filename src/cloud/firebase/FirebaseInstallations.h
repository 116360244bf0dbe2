#pragma once

#include "cloud/Clock.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvella::cloud::firebase {

class HttpClient;

struct FirebaseInstallationsOptions {
    QString apiKey;
    QString projectId;
    QString appId;
    QString baseUrl = QStringLiteral("https://firebaseinstallations.googleapis.com");
    std::shared_ptr<Clock> clock = Clock::system();
};

// This run's Firebase installation (the identity Remote Config fetches for): registered on first
// use with a fresh installation id, its auth token regenerated when it is about to expire. Kept in
// memory only, so each run of the program is a new installation.
class FirebaseInstallations {
public:
    struct Credentials {
        QString fid;
        QString authToken;
    };

    // The client must outlive this object; its time-out applies.
    FirebaseInstallations(FirebaseInstallationsOptions options, HttpClient &http);
    ~FirebaseInstallations();

    QCoro::Task<Credentials> credentials();

    // 22 characters of base64url over 17 random bytes whose first four bits are 0111.
    static QString generateFid();

private:
    QCoro::Task<> registerInstallation();
    QCoro::Task<> generateAuthToken();
    qint64 expiryFrom(const QString &expiresIn) const;

    FirebaseInstallationsOptions m_options;
    HttpClient &m_http;
    QString m_fid;
    QString m_refreshToken;
    QString m_authToken;
    qint64 m_authTokenExpiresAtMSecs = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvella::cloud::firebase
