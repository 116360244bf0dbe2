/*
 * Builds a JWT by hand from a header and a claims object, each written as compact JSON, encoded
 * and joined by dots.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace orvella::test {

// An ID token for `uid` as the Auth emulator issues them: unsigned, which only the emulators accept.
inline QByteArray unsignedIdToken(const QString &projectId, const QString &uid)
{
    // JWT parts use the URL alphabet of base64 without the "=" padding.
    const auto base64Url = [](const QJsonObject &object) {
        return QJsonDocument(object)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("none")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    // Fixed times, from 2023 to 2096, keep the token valid during a run and identical for the same
    // project and uid.
    const qint64 issuedAt = 1'700'000'000;
    const QJsonObject claims{
        {QStringLiteral("iss"), QString(QStringLiteral("https://securetoken.google.com/") + projectId)},
        {QStringLiteral("aud"), projectId},
        {QStringLiteral("sub"), uid},
        {QStringLiteral("user_id"), uid},
        {QStringLiteral("iat"), issuedAt},
        {QStringLiteral("auth_time"), issuedAt},
        {QStringLiteral("exp"), qint64(4'000'000'000)}};
    // The signature is empty, but its dot stays: a JWT has three parts.
    return base64Url(header) + '.' + base64Url(claims) + '.';
}

} // namespace orvella::test
