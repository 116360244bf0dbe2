#pragma once

// The platform the security rules' tests run on: the official Firestore emulator started once
// with firestore.rules, the same seeded schools before every case, Firestore's REST values and
// writes, and unsigned ID tokens of any uid (which the emulator accepts).
//
// AAA and BBB are active, CCC is deactivated, EEE is active and has no settings yet. Families:
// parentA is linked to stuA1, parentA2 to stuA2; stuA3 is unlinked (access code CODE3).
// `adopted` is a student of AAA (class clsAdopted) whose id another school (BBB) used before: its
// transaction and private plan, like the media under galAdopted, are BBB's leftovers. planA (class
// clsA) and planB are the schools' plans; stuA1 paid 300 and parentA holds reminders about stuA1
// from AAA (nA) and from BBB (nOther).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

namespace orvella::test {

class FirestoreEmulator;

namespace rules {

inline const QString ProjectId = QStringLiteral("demo-rules");

QString operator""_q(const char *text, std::size_t size);

// ---- Firestore's REST values ----
QJsonValue str(const QString &text);
QJsonValue boolean(bool value);
QJsonValue integer(qint64 value);
QJsonValue number(double value);
QJsonValue timestamp(const QString &rfc3339);
QJsonValue strings(const QStringList &texts);
QJsonValue array(const QJsonArray &values);
QJsonValue map(const QJsonObject &fields);

using Fields = QJsonObject;
Fields field(const QString &name, const QJsonValue &value);

// ---- Writes as the clients send them ----
QString documentName(const QString &path);
QJsonObject setWrite(const QString &path, const Fields &fields);
// A new document (refused by the store when it exists).
QJsonObject create(const QString &path, const Fields &fields);
// A task request as the application adds it: its fields and a server-time createdAt.
QJsonObject task(const QString &path, const Fields &fields);
// Changes only the given fields of an existing document.
QJsonObject update(const QString &path, const Fields &fields);
// Merges the given fields, creating the document when it is missing.
QJsonObject merge(const QString &path, const Fields &fields);
QJsonObject remove(const QString &path);

// A plan's fields as the plan editor writes them, with `installments` of 100 each.
Fields planFields(const QString &school, int installments = 2);

// ---- Requests ----
QByteArray idToken(const QString &uid);

struct Reply {
    int status = 0;
    QByteArray body;
};

// `who`: a uid, "" for nobody signed in, nullptr for the emulator's owner (no rules).
Reply send(const QByteArray &verb, const QString &url, const char *who, const QJsonObject &body);
QString documentsUrl();

// The emulator of this run; null when it is not installed (failure() then says nothing).
FirestoreEmulator *emulator();
const std::string &failure();

// Seeds the platform again when a write may have changed it since; `writes` tells whether the
// coming case may write.
void reseed(bool writes);

} // namespace rules
} // namespace orvella::test
