/*
 * Turns short calls into Firestore REST JSON: tagged values become fields, fields become writes,
 * and send() posts the writes to the emulator as a commit. It also picks the sender: an unsigned
 * token, no token, or the owner who bypasses the rules. RulesEmulator keeps the shared process and
 * the text of a failed start, and the free functions read both. A case must check failure() and
 * emulator() before it calls documentsUrl() or reseed(), which dereference the instance, and must
 * call reseed() before its own request.
 */
#include "RulesPlatform.h"

#include "support/FirestoreEmulator.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>

namespace orvella::test::rules {

QString operator""_q(const char *text, std::size_t size)
{
    return QString::fromUtf8(text, qsizetype(size));
}

QJsonValue str(const QString &text)
{
    return QJsonObject{{QStringLiteral("stringValue"), text}};
}

QJsonValue boolean(bool value)
{
    return QJsonObject{{QStringLiteral("booleanValue"), value}};
}

// The REST API carries a 64-bit integer as a JSON string, since a JSON number read as a double
// loses digits above 2^53. integer(250000) gives an integerValue of "250000".
QJsonValue integer(qint64 value)
{
    return QJsonObject{{QStringLiteral("integerValue"), QString::number(value)}};
}

// The tag makes the value a double to Firestore even when it is whole: number(100) and
// integer(100) have different types there.
QJsonValue number(double value)
{
    // JSON has no NaN or infinities; Firestore's REST API spells them as strings.
    if (std::isnan(value))
        return QJsonObject{{QStringLiteral("doubleValue"), QStringLiteral("NaN")}};
    if (std::isinf(value))
        return QJsonObject{{QStringLiteral("doubleValue"),
                            value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity")}};
    return QJsonObject{{QStringLiteral("doubleValue"), value}};
}

QJsonValue timestamp(const QString &rfc3339)
{
    return QJsonObject{{QStringLiteral("timestampValue"), rfc3339}};
}

QJsonValue array(const QJsonArray &values)
{
    return QJsonObject{{QStringLiteral("arrayValue"), QJsonObject{{QStringLiteral("values"), values}}}};
}

QJsonValue strings(const QStringList &texts)
{
    QJsonArray values;
    for (const QString &text : texts)
        values.append(str(text));
    return array(values);
}

QJsonValue map(const QJsonObject &fields)
{
    return QJsonObject{{QStringLiteral("mapValue"), QJsonObject{{QStringLiteral("fields"), fields}}}};
}

Fields field(const QString &name, const QJsonValue &value)
{
    return {{name, value}};
}

QString documentName(const QString &path)
{
    return QStringLiteral("projects/%1/databases/(default)/documents/%2").arg(ProjectId, path);
}

// Carries neither a mask nor a precondition, so it replaces the whole document, or creates it when
// missing. The other writes that set fields are built on this one, and seed() uses it directly.
QJsonObject setWrite(const QString &path, const Fields &fields)
{
    return {{QStringLiteral("update"),
             QJsonObject{{QStringLiteral("name"), documentName(path)}, {QStringLiteral("fields"), fields}}}};
}

QJsonObject create(const QString &path, const Fields &fields)
{
    QJsonObject write = setWrite(path, fields);
    write.insert(QStringLiteral("currentDocument"), QJsonObject{{QStringLiteral("exists"), false}});
    return write;
}

QJsonObject task(const QString &path, const Fields &fields)
{
    QJsonObject write = create(path, fields);
    // The server applies the transform, so createdAt is the request's own time and not a value
    // from the client's clock. Callers leave createdAt out of `fields`.
    write.insert(
        QStringLiteral("updateTransforms"),
        QJsonArray{QJsonObject{{QStringLiteral("fieldPath"), QStringLiteral("createdAt")},
                               {QStringLiteral("setToServerValue"), QStringLiteral("REQUEST_TIME")}}});
    return write;
}

QJsonObject merge(const QString &path, const Fields &fields)
{
    QJsonObject write = setWrite(path, fields);
    // The mask lists exactly the keys being written, so the other fields keep their values. Keys
    // are read as field paths, in which a dot steps into a map, so they must be plain top-level
    // names.
    write.insert(QStringLiteral("updateMask"),
                 QJsonObject{{QStringLiteral("fieldPaths"), QJsonArray::fromStringList(fields.keys())}});
    return write;
}

QJsonObject update(const QString &path, const Fields &fields)
{
    QJsonObject write = merge(path, fields);
    // On top of the merge this asks for an existing document, so a misspelled path fails the
    // commit instead of creating something.
    write.insert(QStringLiteral("currentDocument"), QJsonObject{{QStringLiteral("exists"), true}});
    return write;
}

QJsonObject remove(const QString &path)
{
    return {{QStringLiteral("delete"), documentName(path)}};
}

// Each installment is 100, so the default two give a total of 200 and sixty give 6000, which keeps
// the total and the rows in agreement. clsA is named whatever the school is, which is why seed()
// replaces it for planB.
Fields planFields(const QString &school, int installments)
{
    QJsonArray rows;
    // The month is i % 12 + 1, padded to two digits: i = 0 gives 01, i = 11 gives 12 and i = 12
    // gives 01 again, so long plans repeat due dates but stay within valid months.
    for (int i = 0; i < installments; ++i)
        rows.append(map(
            {{"amount"_q, number(100)},
             {"dueDate"_q,
              timestamp(QStringLiteral("2026-%1-01T00:00:00Z").arg(i % 12 + 1, 2, 10, QLatin1Char('0')))}}));
    return {{"planName"_q, str("Plan"_q)},
            {"schoolId"_q, str(school)},
            {"totalAmount"_q, number(100.0 * installments)},
            {"currency"_q, str("USD"_q)},
            {"installments"_q, array(rows)},
            {"appliedToClassIds"_q, strings({"clsA"_q})},
            {"createdAt"_q, timestamp("2026-09-01T00:00:00Z"_q)}};
}

// ---- Unsigned ID tokens, as the Auth emulator issues them ----------------------------------------

namespace {

QByteArray base64Url(const QJsonObject &object)
{
    return QJsonDocument(object)
        .toJson(QJsonDocument::Compact)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

// Joins header, claims and an empty signature with dots, hence the dot at the end. The uid needs
// no users/ document: stranger has none and still gets a token, which is how cases sign in an
// account without a profile.
QByteArray idToken(const QString &uid)
{
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("none")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    // Fixed times keep a uid's token the same in every run. The expiry lies some seventy years
    // after the issue and does not fit a signed 32-bit integer, hence qint64.
    const qint64 issuedAt = 1'700'000'000;
    const QJsonObject claims{
        {QStringLiteral("iss"), QString(QStringLiteral("https://securetoken.google.com/") + ProjectId)},
        {QStringLiteral("aud"), ProjectId},
        {QStringLiteral("sub"), uid},
        {QStringLiteral("user_id"), uid},
        {QStringLiteral("iat"), issuedAt},
        {QStringLiteral("auth_time"), issuedAt},
        {QStringLiteral("exp"), qint64(4'000'000'000)}};
    return base64Url(header) + '.' + base64Url(claims) + '.';
}

// ---- The seeded platform ------------------------------------------------------------------------

namespace {

// The writes of one commit, which reseed() sends as the owner so that the rules do not apply.
// Cases depend on these ids and equally on ids left out, such as gone, new and stranger: seeding
// one of those would change what they test.
QJsonArray seed()
{
    const auto user = [](const QString &uid, const QString &role, const QString &school) {
        Fields fields{{QStringLiteral("role"), str(role)}, {QStringLiteral("fullName"), str(uid)}};
        if (!school.isEmpty()) {
            fields.insert(QStringLiteral("schoolId"), str(school));
            fields.insert(QStringLiteral("schoolPrefix"), str(school));
        }
        return setWrite(QStringLiteral("users/") + uid, fields);
    };
    const auto owned = [](const QString &path, const QString &school, Fields fields = {}) {
        fields.insert(QStringLiteral("schoolId"), str(school));
        fields.insert(QStringLiteral("name"), str(path));
        return setWrite(path, fields);
    };
    // Without a classId the class is cls plus the school's first letter: AAA gives clsA. adopted
    // passes clsAdopted instead, for which no class document is seeded.
    const auto student = [](const QString &id, const QString &school, const QStringList &parents,
                            const QString &code, const QString &classId = {}) {
        return setWrite(QStringLiteral("students/") + id,
                        {{QStringLiteral("schoolId"), str(school)},
                         {QStringLiteral("studentName"), str(id)},
                         {QStringLiteral("studentNameLower"), str(id.toLower())},
                         {QStringLiteral("classId"),
                          str(classId.isEmpty() ? QStringLiteral("cls") + school.left(1) : classId)},
                         {QStringLiteral("status"), str(QStringLiteral("active"))},
                         {QStringLiteral("studentAccessCode"), str(code)},
                         {QStringLiteral("linkedParentUids"), strings(parents)}});
    };
    const auto school = [](const QString &id, bool active) {
        return setWrite(QStringLiteral("schools/") + id,
                        {{QStringLiteral("name"), str(id)}, {QStringLiteral("isActive"), boolean(active)}});
    };
    const auto payment = [](const QString &path, const QString &school) {
        return setWrite(path, {{"amountPaid"_q, number(300)},
                               {"currency"_q, str("USD"_q)},
                               {"paymentDate"_q, timestamp("2026-01-05T09:00:00Z"_q)},
                               {"installmentDueDate"_q, timestamp("2026-01-01T00:00:00Z"_q)},
                               {"notes"_q, str({})},
                               {"recordedBy"_q, str("admin"_q)},
                               {"schoolId"_q, str(school)}});
    };
    const auto reminder = [](const QString &path, const QString &school, const QString &studentId) {
        return setWrite(path, {{"title"_q, str("Payment Reminder"_q)},
                               {"isRead"_q, boolean(false)},
                               {"schoolId"_q, str(school)},
                               {"type"_q, str("payment_reminder"_q)},
                               {"studentId"_q, str(studentId)}});
    };
    const QString A = QStringLiteral("AAA"), B = QStringLiteral("BBB"), C = QStringLiteral("CCC"),
                  E = QStringLiteral("EEE");
    Fields planA = planFields(A);
    Fields planB = planFields(B);
    planB.insert("appliedToClassIds"_q, strings({"clsB"_q}));
    // Firestore does not delete the documents beneath a document along with it. That is how
    // adopted can belong to AAA while tLeft below it still says BBB.
    return {
        school(A, true),
        school(B, true),
        school(C, false),
        school(E, true),
        user(QStringLiteral("super"), QStringLiteral("superadmin"), {}),
        user(QStringLiteral("adminA"), QStringLiteral("admin"), A),
        user(QStringLiteral("adminA2"), QStringLiteral("admin"), A),
        user(QStringLiteral("adminB"), QStringLiteral("admin"), B),
        user(QStringLiteral("adminC"), QStringLiteral("admin"), C),
        user(QStringLiteral("adminE"), QStringLiteral("admin"), E),
        user(QStringLiteral("teacherA"), QStringLiteral("teacher"), A),
        user(QStringLiteral("teacherB"), QStringLiteral("teacher"), B),
        user(QStringLiteral("parentA"), QStringLiteral("parent"), A),
        user(QStringLiteral("parentA2"), QStringLiteral("parent"), A),
        user(QStringLiteral("parentB"), QStringLiteral("parent"), B),
        reminder(QStringLiteral("users/parentA/notifications/nA"), A, QStringLiteral("stuA1")),
        reminder(QStringLiteral("users/parentA/notifications/nOther"), B, QStringLiteral("stuA1")),
        setWrite(QStringLiteral("users/parentA/linked_students/stuA1"),
                 {{QStringLiteral("accessCode"), str(QStringLiteral("CODE1"))}}),
        setWrite(QStringLiteral("schools/AAA/payment_plans/planA"), planA),
        setWrite(QStringLiteral("schools/BBB/payment_plans/planB"), planB),
        owned(QStringLiteral("school_settings/AAA"), A),
        owned(QStringLiteral("school_settings/BBB"), B),
        student(QStringLiteral("stuA1"), A, {QStringLiteral("parentA")}, QStringLiteral("CODE1")),
        student(QStringLiteral("stuA2"), A, {QStringLiteral("parentA2")}, QStringLiteral("CODE2")),
        student(QStringLiteral("stuA3"), A, {}, QStringLiteral("CODE3")),
        student(QStringLiteral("stuB1"), B, {}, QStringLiteral("CODEB")),
        student(QStringLiteral("stuC1"), C, {}, QStringLiteral("CODEC")),
        student(QStringLiteral("adopted"), A, {}, QStringLiteral("CODE4"), QStringLiteral("clsAdopted")),
        payment(QStringLiteral("students/stuA1/transactions/tA"), A),
        payment(QStringLiteral("students/stuB1/transactions/tB"), B),
        payment(QStringLiteral("students/adopted/transactions/tLeft"), B),
        setWrite(QStringLiteral("students/stuB1/payment_overrides/student_override"), planB),
        setWrite(QStringLiteral("students/adopted/payment_overrides/student_override"), planB),
        owned(QStringLiteral("classes/clsA"), A),
        owned(QStringLiteral("classes/clsB"), B),
        owned(QStringLiteral("classes/clsC"), C),
        owned(QStringLiteral("subjects/subA"), A),
        owned(QStringLiteral("subjects/subB"), B),
        owned(QStringLiteral("galleries/galA"), A),
        owned(QStringLiteral("galleries/galA/media/mA"), A),
        owned(QStringLiteral("galleries/galB"), B),
        owned(QStringLiteral("galleries/galB/media/mB"), B),
        owned(QStringLiteral("galleries/galAdopted"), A),
        owned(QStringLiteral("galleries/galAdopted/media/mLeft"), B),
        owned(QStringLiteral("admin_tasks/old"), A),
        owned(QStringLiteral("super_admin_tasks/sent"), A),
    };
}

// One emulator with the rules for the whole run, started before the first case and stopped while
// the application object still lives.
class RulesEmulator : public ::testing::Environment {
public:
    // Ends in one of three states: not installed leaves both statics empty and the cases are
    // skipped, a failed start fills `failure` and they fail, and a good start fills `instance`.
    void SetUp() override
    {
        if (!FirestoreEmulator::isInstalled())
            return;
        auto started = std::make_unique<FirestoreEmulator>();
        started->setRulesFile(QStringLiteral(ORVELLA_FIRESTORE_RULES));
        try {
            started->start();
        } catch (const std::exception &error) {
            failure = error.what();
            return;
        }
        std::cout << "[ emulator ] answering with the rules on " << started->baseUrl().toStdString()
                  << " after " << started->startupTime().count() << " ms" << std::endl;
        instance = std::move(started);
    }

    void TearDown() override { instance.reset(); }

    static inline std::unique_ptr<FirestoreEmulator> instance;
    static inline std::string failure;
    // Whether a write may have run since the platform was last seeded.
    static inline bool dirty = true;
};

// Registered while globals are initialized, before the tests run. GoogleTest takes ownership and
// deletes the object, so it is a plain new and the pointer itself is not used.
[[maybe_unused]] auto *const environment = ::testing::AddGlobalTestEnvironment(new RulesEmulator);

} // namespace

FirestoreEmulator *emulator()
{
    return RulesEmulator::instance.get();
}

const std::string &failure()
{
    return RulesEmulator::failure;
}

// The instance must exist. documentName() of an empty path ends in a slash, and chopping it lets
// callers append a path as well as :commit or :runQuery.
QString documentsUrl()
{
    return RulesEmulator::instance->baseUrl() + QStringLiteral("/v1/") + documentName({}).chopped(1);
}

void reseed(bool writes)
{
    // The flag starts out true, so the first case seeds; after that a run of reads shares one
    // seeding. When the wipe or the commit fails, the assertion returns before the flag is set
    // below, so the next case tries again.
    if (RulesEmulator::dirty) {
        ASSERT_NO_THROW(RulesEmulator::instance->wipe(ProjectId));
        const Reply seeded = send("POST", documentsUrl() + QStringLiteral(":commit"), nullptr,
                                  QJsonObject{{QStringLiteral("writes"), seed()}});
        ASSERT_EQ(seeded.status, 200) << seeded.body.toStdString();
    }
    // Set before the case sends anything, so a commit counts as a change even when the rules
    // refuse it.
    RulesEmulator::dirty = writes;
}

Reply send(const QByteArray &verb, const QString &url, const char *who, const QJsonObject &body)
{
    static QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    // A transfer that stalls for 30 seconds is aborted; it then has no HTTP status, toInt() gives
    // 0 and the case fails rather than hangs.
    request.setTransferTimeout(30'000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A null pointer must be ruled out before its first character is read. The emulator takes the
    // token `owner` as an administrator and skips the rules; an empty uid sends no Authorization
    // header at all.
    if (who == nullptr)
        request.setRawHeader("Authorization", "Bearer owner");
    else if (*who != '\0')
        request.setRawHeader("Authorization", "Bearer " + idToken(QString::fromUtf8(who)));
    const QByteArray payload =
        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, payload));
    QEventLoop loop;
    // The signal is connected before the loop starts, and a reply that is already finished skips
    // the loop, since no signal would come to end it.
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

} // namespace orvella::test::rules
