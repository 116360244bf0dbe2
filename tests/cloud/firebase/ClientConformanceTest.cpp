// The cross-language cases that the official Cloud Firestore clients pass, run against our write and
// query encoders and the Listen state machine. Cases for features our interface does not offer
// are skipped by name with the reason; every other case must give exactly the expected answer.

#include "cloud/CloudError.h"
#include "cloud/JsonValueCodec.h"
#include "cloud/firebase/QueryEncoder.h"
#include "cloud/firebase/RestError.h"
#include "cloud/firebase/WatchAggregator.h"
#include "cloud/firebase/WriteEncoder.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using namespace orvella::cloud::firebase;

namespace {

// The project and database that the cases' full resource names use. The encoders write names with
// it and relativeTo strips them with it, so it has to agree with the case files.
const ResourceNames names(u"projectID"_s, u"(default)"_s);

// The case needs something our interface cannot express; a case that is not skipped by name must
// never get here.
struct Inexpressible {
    // Names the feature; runCases puts it into the mismatch text.
    QString what;
};

// The pattern is searched for anywhere in the case name unless it is anchored: "arrayunion" finds
// it in the middle, "^get-" only at the start. The reason is also the key under which skipped
// cases are counted, so entries with the same text are added together.
struct Skip {
    QRegularExpression name;
    const char *reason;
};

const QList<Skip> &skips()
{
    // The first matching entry gives the reason. Keep the patterns narrow, since a skipped case is
    // never run: "set-merge-fp" matches the set pattern, but "set-mergeall" does not, because
    // after "merge" it wants a hyphen or the end.
    static const QList<Skip> table{
        {QRegularExpression(u"^get-"_s), "reads are plain GETs of a document: there is no request to encode"},
        {QRegularExpression(u"arrayunion|arrayremove|all-transforms"_s),
         "array transforms (arrayUnion, arrayRemove) are not offered"},
        {QRegularExpression(
             u"^set-(merge(-.*)?|del-merge(-alone)?|del-nomerge|del-nonleaf|st-merge-.*|st-nomerge)$"_s),
         "a set merges all of its fields or none: merging a chosen list of fields is not offered"},
        {QRegularExpression(u"^update(-paths)?-(exists-false-precond|uptime)$"_s),
         "an update always requires the document to exist and takes no other precondition"},
        {QRegularExpression(u"^delete-(exists|time)-precond$"_s), "a delete takes no precondition"},
        {QRegularExpression(u"^update-paths-fp-dup(-transforms)?$"_s),
         "an update is a map from field path to value: one path cannot be given twice"},
        {QRegularExpression(u"^query-(select.*|invalid-path-select)$"_s),
         "projections (select) are not offered"},
        {QRegularExpression(u"^query-offset-limit"_s),
         "offsets are not offered: pages continue with startAfter"},
        {QRegularExpression(u"^query-(cursor-(vals-.*|startat-.*|endbefore-.*|startafter-docsnap|no-order)|"
                            u"(del|st)-cursor)$"_s),
         "cursors from values are not offered: a cursor is a document"},
        {QRegularExpression(u"^query-(cursor-docsnap(-orderby-name|-where-eq|-where-neq|-where-neq-orderby)?|"
                            u"wrong-collection)$"_s),
         "of the document cursors only startAfter is offered (these use startAt, endAt or endBefore)"},
        {QRegularExpression(u"^query-invalid-operator$"_s),
         "filter operators are an enumeration: an unknown one cannot be written"},
    };
    return table;
}

// Cases where our interface knowingly answers otherwise than the official clients.
const QHash<QString, const char *> &differences()
{
    // Keyed by the exact case name. These cases still run and must still mismatch: runCases fails
    // one that starts to pass, so an entry cannot outlive its difference. The text is for the
    // reader, as only the presence of an entry is tested.
    static const QHash<QString, const char *> table{
        {u"query-where-2"_s,
         "inequalities on two fields: both backends keep to one inequality field per query"},
        {u"update-badchar"_s,
         "update keys are our field paths, where only '.' and '`' are special: \"a~b\" names "
         "the field a~b (sent quoted); the official clients refuse such characters unquoted"},
    };
    return table;
}

// One operation from a case file. The kind is the key found in the test object and the body is the
// object under it, so which fields the body has depends on the kind.
struct Case {
    QString name;
    QString kind; // "create", "set", "update", "updatePaths", "delete", "get", "query" or "listen"
    QJsonObject body;
};

QString casesDir()
{
    // The macro has to expand to a string literal, so the directory is fixed when the test is
    // built.
    return QStringLiteral(ORVELLA_FIRESTORE_CASES_DIR);
}

// Reads the files whose name starts with one of the prefixes and a hyphen, in name order so that
// reports are stable. The prefix "update" therefore also takes in the "update-paths-" files.
QList<Case> loadCases(const QStringList &prefixes)
{
    QList<Case> cases;
    const QDir dir(casesDir());
    for (const QString &file : dir.entryList({u"*.json"_s}, QDir::Files, QDir::Name)) {
        if (std::none_of(prefixes.cbegin(), prefixes.cend(),
                         [&](const QString &p) { return file.startsWith(p + u'-'); }))
            continue;
        QFile f(dir.filePath(file));
        // Throwing is deliberate: passing over an unreadable file would only lower the number of
        // cases, and the run would still look good.
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.toStdString());
        const QJsonArray tests = QJsonDocument::fromJson(f.readAll()).object().value(u"tests"_s).toArray();
        for (qsizetype i = 0; i < tests.size(); ++i) {
            const QJsonObject test = tests.at(i).toObject();
            // Drops ".json". A file with one test keeps the plain name, while one with several
            // gives "name#0", "name#1" and so on. Skip patterns and differences are matched
            // against this final name, so a pattern ending in "$" does not match a numbered case
            // unless it allows for the suffix.
            QString name = file.chopped(5);
            if (tests.size() > 1)
                name += u'#' + QString::number(i);
            // Whatever key is left beside the description and the comment is the kind of
            // operation.
            for (auto it = test.begin(); it != test.end(); ++it)
                if (it.key() != u"description"_s && it.key() != u"comment"_s)
                    cases.append({name, it.key(), it.value().toObject()});
        }
    }
    return cases;
}

// Each case lands in exactly one of passed, skipped, differing and failed, so the four add up to
// the number of cases loaded.
struct Tally {
    int passed = 0;
    int skipped = 0;
    QMap<QString, int> skippedFor; // by reason
    int differing = 0;
    QStringList failed;
};

// Runs each case that is not skipped: `run` gives a description of the mismatch, or nothing.
Tally runCases(const QStringList &prefixes, const std::function<std::optional<QString>(const Case &)> &run)
{
    Tally tally;
    const QList<Case> cases = loadCases(prefixes);
    // Without this an empty selection would pass, as there would be nothing to fail. It does not
    // stop the run, so the tally is still reported.
    EXPECT_FALSE(cases.isEmpty()) << "no cases in " << casesDir().toStdString();
    for (const Case &c : cases) {
        // Looked up before the case is run, so a skipped case never reaches the builders, which
        // could not express it.
        const auto skip = std::find_if(skips().cbegin(), skips().cend(),
                                       [&](const Skip &s) { return s.name.match(c.name).hasMatch(); });
        if (skip != skips().cend()) {
            ++tally.skipped;
            ++tally.skippedFor[QString::fromUtf8(skip->reason)];
            continue;
        }
        std::optional<QString> mismatch;
        // An Inexpressible or a CloudError becomes the mismatch of this one case and the others
        // still run. The std::runtime_error thrown for broken case data is not caught here and
        // ends the whole test.
        try {
            mismatch = run(c);
        } catch (const Inexpressible &e) {
            mismatch = u"cannot be expressed with our interface: "_s + e.what;
        } catch (const CloudError &e) {
            mismatch = u"unexpected error: "_s + e.message();
        }
        // A name that is not in the table gives a null pointer. Together with the mismatch this
        // makes four outcomes: no mismatch passes, or fails if the case is listed as differing; a
        // mismatch fails, or counts as differing if it is listed.
        const char *difference = differences().value(c.name);
        if (!mismatch && difference)
            tally.failed << c.name + u": passes now; take it out of the differences"_s;
        else if (!mismatch)
            ++tally.passed;
        else if (difference)
            ++tally.differing;
        else
            tally.failed << c.name + u": "_s + *mismatch;
    }
    return tally;
}

// Prints the tally and records its counts as test properties. Skipped and differing cases are only
// shown; the check on the failed list at the end is what makes the test fail.
void report(const char *kinds, const Tally &tally)
{
    ::testing::Test::RecordProperty("passed", tally.passed);
    ::testing::Test::RecordProperty("skipped", tally.skipped);
    ::testing::Test::RecordProperty("differing", tally.differing);
    ::testing::Test::RecordProperty("failed", int(tally.failed.size()));
    std::cout << "[ cases    ] " << kinds << ": " << tally.passed << " passed, " << tally.skipped
              << " skipped, " << tally.differing << " differ as documented, " << tally.failed.size()
              << " failed" << std::endl;
    for (auto it = tally.skippedFor.cbegin(); it != tally.skippedFor.cend(); ++it)
        std::cout << "[ cases    ]   skipped " << it.value() << ": " << it.key().toStdString() << std::endl;
    EXPECT_TRUE(tally.failed.isEmpty()) << tally.failed.join(u'\n').toStdString();
}

// The cases' JSON data: digit strings are integers, "ServerTimestamp" and "Delete" the sentinels.
Value valueOf(const QJsonValue &json, bool nanAllowed = false)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double: {
        // QJsonValue reports every number as a double, so whole ones are turned back into
        // integers: 3 becomes the integer 3, and 3.5 stays a double. The bound lies just under
        // 2^53 (about 9.007e15), below which a double holds each integer exactly.
        const double d = json.toDouble();
        if (d == std::floor(d) && std::abs(d) < 9.0e15)
            return static_cast<std::int64_t>(d);
        return d;
    }
    case QJsonValue::String: {
        const QString s = json.toString();
        // The sentinels are recognised at any depth, since maps and arrays come back through this
        // function.
        if (s == u"ServerTimestamp"_s)
            return Value::serverTimestamp();
        if (s == u"Delete"_s)
            return Value::deleteField();
        // Only filter values ask for this. In document data "NaN" stays an ordinary string.
        if (nanAllowed && s == u"NaN"_s)
            return std::numeric_limits<double>::quiet_NaN();
        return s;
    }
    case QJsonValue::Array: {
        const QJsonArray array = json.toArray();
        // The cases spell an array transform as an array that starts with its name. A first
        // element that is no string reads as empty text here, so ordinary arrays pass on. Such
        // cases are skipped by name, so throwing shows that a skip pattern has missed one.
        if (!array.isEmpty() &&
            (array.first().toString() == u"ArrayUnion"_s || array.first().toString() == u"ArrayRemove"_s))
            throw Inexpressible{array.first().toString()};
        ValueArray values;
        for (const QJsonValue &e : array)
            values.append(valueOf(e, nanAllowed));
        return values;
    }
    case QJsonValue::Object: {
        ValueMap map;
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), valueOf(it.value(), nanAllowed));
        return map;
    }
    // JSON null and an undefined value both end here as a default-constructed Value.
    default:
        return {};
    }
}

QJsonValue parseJson(const QString &text)
{
    // The text may be a bare scalar such as 5, so it is wrapped as [5] and the first element taken
    // back out, rather than relying on QJsonDocument to accept a scalar at the top level.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(u"[%1]"_s.arg(text).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("bad JSON in a case: " + text.toStdString());
    return doc.array().first();
}

// The cases carry document data as JSON text inside a JSON string, hence the second parse.
ValueMap dataOf(const QJsonValue &jsonText)
{
    return valueOf(parseJson(jsonText.toString())).toMap();
}

// A path comes as {"field": ["a", "b"]}. The segments are handed over as a list and never joined,
// so a dot inside a segment is not taken for a separator here.
FieldPath fieldPathOf(const QJsonValue &path)
{
    QStringList segments;
    for (const QJsonValue &s : path.toObject().value(u"field"_s).toArray())
        segments << s.toString();
    return FieldPath::fromSegments(segments);
}

// Turns a full resource name into the path below the root: root + "/C/d" gives "C/d". The slash is
// part of the check, so a longer name that merely begins like the root is refused, and the extra 1
// in mid() skips that slash.
QString relativeTo(const QString &name, const QString &root)
{
    if (!name.startsWith(root + u'/'))
        throw std::runtime_error("not a name of this database: " + name.toStdString());
    return name.mid(root.size() + 1);
}

// Proto3's JSON leaves out default values; our encoders spell a few of them.
QJsonValue canonical(const QJsonValue &value)
{
    // Arrays keep their order and length, because the order of writes, filters and values has
    // meaning.
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue &e : value.toArray())
            result.append(canonical(e));
        return result;
    }
    if (!value.isObject())
        return value;
    QJsonObject result;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Children are reduced first, so an object that becomes empty on the way can be dropped by
        // its parent. Only the three keys below are dropped: {"updateMask": {"fieldPaths": []}}
        // becomes {"updateMask": {}}, which still differs from having no mask at all.
        const QJsonValue v = canonical(it.value());
        if ((it.key() == u"before"_s && v == QJsonValue(false)) ||
            (it.key() == u"fieldPaths"_s && v.toArray().isEmpty()) ||
            (it.key() == u"fields"_s && v.toObject().isEmpty()))
            continue;
        result.insert(it.key(), v);
    }
    return result;
}

// Compares the compact text of both sides after canonical(). QJsonObject keeps its keys sorted, so
// key order in the case file does not matter while array order does. The same text serves as the
// failure message.
std::optional<QString> compareJson(const QJsonValue &expected, const QJsonValue &actual)
{
    const auto text = [](const QJsonValue &v) {
        // QJsonDocument holds only an array or an object, so the value is wrapped in an array to
        // allow for any type.
        return QString::fromUtf8(QJsonDocument(QJsonArray{canonical(v)}).toJson(QJsonDocument::Compact));
    };
    if (text(expected) == text(actual))
        return std::nullopt;
    return u"expected %1\n     got %2"_s.arg(text(expected), text(actual));
}

// Runs `build` and compares what it encodes, or requires our interface to refuse it.
std::optional<QString> expectEncoding(const Case &c, const QJsonValue &expected,
                                      const std::function<QJsonValue()> &build)
{
    // For an error case only a CloudError counts as the refusal, whatever its message. An
    // Inexpressible passes through to runCases and is a mismatch even then, so a feature we lack
    // cannot make an error case pass by accident.
    const bool isError = c.body.value(u"isError"_s).toBool();
    try {
        const QJsonValue encoded = build();
        if (isError)
            return u"accepted a call that must be refused: "_s +
                   QString::fromUtf8(QJsonDocument(QJsonArray{encoded}).toJson(QJsonDocument::Compact));
        return compareJson(expected, encoded);
    } catch (const CloudError &e) {
        if (isError)
            return std::nullopt;
        return u"refused: "_s + e.message();
    }
}

// --- writes ---

void requireNoPreconditionBut(const QJsonObject &body, bool existsTrueAllowed)
{
    // Accepts a missing precondition and, if allowed, exactly {"exists": true}. An object with a
    // further key, such as an update time, is not equal to it and throws.
    if (!body.contains(u"precondition"_s))
        return;
    const QJsonObject precondition = body.value(u"precondition"_s).toObject();
    if (!(existsTrueAllowed && precondition == QJsonObject{{u"exists"_s, true}}))
        throw Inexpressible{u"precondition"_s};
}

// Replays one case as a single-operation WriteBatch and returns the encoded writes. It must run
// inside expectEncoding, which takes a CloudError from parsing, building or validating as the
// refusal that error cases ask for.
QJsonValue encodeWrite(const Case &c)
{
    const QJsonObject &b = c.body;
    const DocumentPath path =
        DocumentPath::parse(relativeTo(b.value(u"docRefPath"_s).toString(), names.documentsRoot()));
    WriteBatch batch;
    if (c.kind == u"create"_s) {
        batch.create(path, dataOf(b.value(u"jsonData"_s)));
    } else if (c.kind == u"set"_s) {
        // A missing option reads as an empty object, so "all" is false and the set replaces the
        // document. With "all": true it merges every field.
        const QJsonObject option = b.value(u"option"_s).toObject();
        if (option.contains(u"fields"_s))
            throw Inexpressible{u"merge with a field list"_s};
        batch.set(path, dataOf(b.value(u"jsonData"_s)), option.value(u"all"_s).toBool());
    } else if (c.kind == u"update"_s) {
        requireNoPreconditionBut(b, true); // exists: true is what every update requires
        batch.update(path, dataOf(b.value(u"jsonData"_s)));
    } else if (c.kind == u"updatePaths"_s) {
        requireNoPreconditionBut(b, true);
        const QJsonArray paths = b.value(u"fieldPaths"_s).toArray();
        const QJsonArray values = b.value(u"jsonValues"_s).toArray();
        // Paths and values are matched by index. The keys are canonical path text, in which
        // special characters are quoted, so the segments of the case are kept. Inserting a
        // repeated key would silently replace the first value, which is why repeats are caught
        // beforehand.
        ValueMap fields;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString key = fieldPathOf(paths.at(i)).canonical();
            if (fields.contains(key))
                throw Inexpressible{u"a field path given twice"_s};
            fields.insert(key, valueOf(parseJson(values.at(i).toString())));
        }
        batch.update(path, fields);
    } else if (c.kind == u"delete"_s) {
        // A delete takes no precondition, so even exists: true is refused here.
        requireNoPreconditionBut(b, false);
        batch.remove(path);
    } else {
        throw Inexpressible{c.kind};
    }
    // Comes before the encoding, so that a batch our interface refuses is reported as refused and
    // not compared as JSON.
    batch.validate();
    QJsonArray writes;
    for (const Write &w : batch.writes())
        writes.append(WriteEncoder::encode(w, names));
    return writes;
}

// --- queries ---

Query buildQuery(const QJsonObject &body)
{
    Query query(
        CollectionPath::parse(relativeTo(body.value(u"collPath"_s).toString(), names.documentsRoot())));
    // An operator that is not listed here throws Inexpressible further down instead of falling
    // back to some default.
    static const QHash<QString, FilterOp> ops{{u"=="_s, FilterOp::Equal},
                                              {u"<"_s, FilterOp::Less},
                                              {u"<="_s, FilterOp::LessOrEqual},
                                              {u">"_s, FilterOp::Greater},
                                              {u">="_s, FilterOp::GreaterOrEqual},
                                              {u"array-contains"_s, FilterOp::ArrayContains},
                                              {u"in"_s, FilterOp::In}};
    // Clauses are applied in the order of the file, which matters for several orderBy clauses.
    // Each builder call returns the extended query, so its result has to be assigned back.
    for (const QJsonValue &clauseValue : body.value(u"clauses"_s).toArray()) {
        const QJsonObject clause = clauseValue.toObject();
        // A clause is an object with a single key that names it. An empty object gives an empty
        // kind and ends in the last branch, which throws.
        const QString kind = clause.keys().value(0);
        const QJsonValue arg = clause.value(kind);
        if (kind == u"where"_s) {
            const QJsonObject where = arg.toObject();
            const FieldPath field = fieldPathOf(where.value(u"path"_s));
            const auto op = ops.constFind(where.value(u"op"_s).toString());
            if (op == ops.cend())
                throw Inexpressible{u"operator "_s + where.value(u"op"_s).toString()};
            // The final true lets the text "NaN" stand for the number, so that comparisons with
            // NaN can be written in a case.
            query = query.where(field, *op, valueOf(parseJson(where.value(u"jsonValue"_s).toString()), true));
        } else if (kind == u"orderBy"_s) {
            const QJsonObject order = arg.toObject();
            // Any direction other than "desc", a missing one included, sorts ascending.
            query = query.orderBy(fieldPathOf(order.value(u"path"_s)).canonical(),
                                  order.value(u"direction"_s) == u"desc"_s ? Direction::Descending
                                                                           : Direction::Ascending);
        } else if (kind == u"limit"_s) {
            query = query.limit(arg.toInt());
        } else if (kind == u"startAfter"_s && arg.toObject().contains(u"docSnapshot"_s)) {
            // The cursor is a whole existing document, rebuilt from its path and data. A
            // startAfter with plain values has no docSnapshot and so falls to the branch that
            // throws.
            const QJsonObject snapshot = arg.toObject().value(u"docSnapshot"_s).toObject();
            query = query.startAfter(DocumentSnapshot(
                DocumentPath::parse(relativeTo(snapshot.value(u"path"_s).toString(), names.documentsRoot())),
                true, dataOf(snapshot.value(u"jsonData"_s))));
        } else {
            throw Inexpressible{kind};
        }
    }
    // As for writes, this gives the interface the chance to refuse the query before anything is
    // encoded.
    query.validate();
    return query;
}

// --- listen ---

constexpr int caseTarget = 1; // the one target of the cases: the query below

// A missing time gives a default Timestamp, on the expected and the actual side alike. Only a
// string that does not parse is an error in the case.
Timestamp timeOf(const QJsonValue &json)
{
    Timestamp t;
    if (json.isString() && !Timestamp::fromRfc3339(json.toString(), &t))
        throw std::runtime_error("bad time in a case: " + json.toString().toStdString());
    return t;
}

// The REST API's document form.
DocumentSnapshot documentOf(const QJsonObject &json)
{
    return {names.documentPath(json.value(u"name"_s).toString()), true,
            JsonValueCodec::decodeFields(json.value(u"fields"_s).toObject()),
            timeOf(json.value(u"updateTime"_s))};
}

// A missing list is read as an empty one.
QList<int> idsOf(const QJsonValue &array)
{
    QList<int> ids;
    for (const QJsonValue &v : array.toArray())
        ids << v.toInt();
    return ids;
}

// A ListenResponse in its JSON form.
WatchChange changeOf(const QJsonObject &response)
{
    // The key that is present decides the kind of change. Fields that the response does not have
    // keep the defaults of WatchChange.
    WatchChange change;
    if (response.contains(u"documentChange"_s)) {
        const QJsonObject c = response.value(u"documentChange"_s).toObject();
        change.kind = WatchChange::Kind::Document;
        change.document = documentOf(c.value(u"document"_s).toObject());
        change.targetIds = idsOf(c.value(u"targetIds"_s));
        change.removedTargetIds = idsOf(c.value(u"removedTargetIds"_s));
    } else if (response.contains(u"documentDelete"_s) || response.contains(u"documentRemove"_s)) {
        // The two messages have the same shape and differ only in the kind. Their "document" is
        // just a resource name, not an object, so the snapshot is made as not existing and has no
        // data.
        const bool isDelete = response.contains(u"documentDelete"_s);
        const QJsonObject c = response.value(isDelete ? u"documentDelete"_s : u"documentRemove"_s).toObject();
        change.kind = isDelete ? WatchChange::Kind::Delete : WatchChange::Kind::Remove;
        change.document = DocumentSnapshot(names.documentPath(c.value(u"document"_s).toString()), false);
        change.removedTargetIds = idsOf(c.value(u"removedTargetIds"_s));
    } else if (response.contains(u"targetChange"_s)) {
        const QJsonObject c = response.value(u"targetChange"_s).toObject();
        static const QHash<QString, WatchChange::TargetState> states{
            {u"NO_CHANGE"_s, WatchChange::TargetState::NoChange},
            {u"ADD"_s, WatchChange::TargetState::Add},
            {u"REMOVE"_s, WatchChange::TargetState::Remove},
            {u"CURRENT"_s, WatchChange::TargetState::Current},
            {u"RESET"_s, WatchChange::TargetState::Reset}};
        change.kind = WatchChange::Kind::Target;
        // Proto3's JSON leaves out an enumeration's zero value, so a missing type means NO_CHANGE.
        change.targetState = states.value(c.value(u"targetChangeType"_s).toString(u"NO_CHANGE"_s));
        change.targetIds = idsOf(c.value(u"targetIds"_s));
        // Bytes travel as base64 in the JSON form. A missing token decodes to an empty one.
        change.resumeToken = QByteArray::fromBase64(c.value(u"resumeToken"_s).toString().toLatin1());
        change.readTime = timeOf(c.value(u"readTime"_s));
        if (c.contains(u"cause"_s)) {
            // google.rpc.Status: the numeric gRPC code, in the order of the status names.
            static const QStringList statuses{u"OK"_s,
                                              u"CANCELLED"_s,
                                              u"UNKNOWN"_s,
                                              u"INVALID_ARGUMENT"_s,
                                              u"DEADLINE_EXCEEDED"_s,
                                              u"NOT_FOUND"_s,
                                              u"ALREADY_EXISTS"_s,
                                              u"PERMISSION_DENIED"_s,
                                              u"RESOURCE_EXHAUSTED"_s,
                                              u"FAILED_PRECONDITION"_s,
                                              u"ABORTED"_s,
                                              u"OUT_OF_RANGE"_s,
                                              u"UNIMPLEMENTED"_s,
                                              u"INTERNAL"_s,
                                              u"UNAVAILABLE"_s,
                                              u"DATA_LOSS"_s,
                                              u"UNAUTHENTICATED"_s};
            const QJsonObject cause = c.value(u"cause"_s).toObject();
            // The code is used as an index into the list above, so its order must not change: 7
            // gives PERMISSION_DENIED, which codeForStatus then maps to our own code.
            change.cause =
                CloudError(RestError::codeForStatus(statuses.value(cause.value(u"code"_s).toInt())),
                           cause.value(u"message"_s).toString());
        }
    } else if (response.contains(u"filter"_s)) {
        const QJsonObject c = response.value(u"filter"_s).toObject();
        change.kind = WatchChange::Kind::Filter;
        // The cases were written for a client with one target: their filters name none.
        change.filterTargetId = c.value(u"targetId"_s).toInt(caseTarget);
        // A missing count is a zero that proto3 left out: the filter then says that no document
        // matches.
        change.filterCount = c.value(u"count"_s).toInt();
    } else {
        throw Inexpressible{u"response "_s + response.keys().join(u',')};
    }
    return change;
}

// Expected and received documents are compared through this text, so what it leaves out is not
// checked. It covers the path, the fields and the update time.
QString describe(const DocumentSnapshot &d)
{
    QStringList fields;
    for (auto it = d.data().cbegin(); it != d.data().cend(); ++it)
        fields << it.key() + u'=' + it.value().debugString();
    return u"%1{%2}@%3"_s.arg(d.path().toString(), fields.join(u','), d.updateTime().toRfc3339());
}

QString describe(const WatchSnapshot &s)
{
    QStringList docs, changes;
    for (const DocumentSnapshot &d : s.documents)
        docs << describe(d);
    // Indexed by the value of WatchDocumentChange::Type, so the names must stay in the order of
    // that enumeration.
    static const char *const types[] = {"ADDED", "MODIFIED", "REMOVED"};
    for (const WatchDocumentChange &c : s.changes)
        changes << u"%1 %2 %3->%4"_s.arg(QLatin1StringView(types[int(c.type)]), describe(c.document))
                       .arg(c.oldIndex)
                       .arg(c.newIndex);
    return u"at %1: docs [%2] changes [%3]"_s.arg(s.readTime.toRfc3339(), docs.join(u", "_s),
                                                  changes.join(u", "_s));
}

// Builds the expected side in the same type that the aggregator returns, so both go through the
// same describe(). The text does not show the target, which runListen checks separately.
WatchSnapshot expectedSnapshotOf(const QJsonObject &json)
{
    WatchSnapshot s;
    s.targetId = caseTarget;
    s.readTime = timeOf(json.value(u"readTime"_s));
    for (const QJsonValue &d : json.value(u"docs"_s).toArray())
        s.documents << documentOf(d.toObject());
    static const QHash<QString, WatchDocumentChange::Type> kinds{
        {u"ADDED"_s, WatchDocumentChange::Type::Added},
        {u"MODIFIED"_s, WatchDocumentChange::Type::Modified},
        {u"REMOVED"_s, WatchDocumentChange::Type::Removed}};
    for (const QJsonValue &v : json.value(u"changes"_s).toArray()) {
        const QJsonObject c = v.toObject();
        // A missing index reads as 0, in line with the zeros that proto3's JSON omits.
        s.changes << WatchDocumentChange{kinds.value(c.value(u"kind"_s).toString()),
                                         documentOf(c.value(u"doc"_s).toObject()),
                                         c.value(u"oldIndex"_s).toInt(), c.value(u"newIndex"_s).toInt()};
    }
    return s;
}

// Feeds the responses one by one to a fresh aggregator and compares the whole sequence of
// snapshots with the expected one. No state is carried over from one case to the next.
std::optional<QString> runListen(const Case &c)
{
    WatchAggregator aggregator;
    // The query the cases assume.
    aggregator.addQueryTarget(caseTarget, Query(CollectionPath::parse(u"C"_s)).orderBy(u"a"_s));
    QStringList got;
    bool failed = false;
    for (const QJsonValue &response : c.body.value(u"responses"_s).toArray()) {
        const WatchAggregator::Outcome outcome = aggregator.apply(changeOf(response.toObject()));
        // One response may yield no snapshot or several, and all are kept in order. One for
        // another target is recorded as a sentence that equals no expected description, so the
        // case fails and says why.
        for (const WatchSnapshot &s : outcome.snapshots)
            got << (s.targetId == caseTarget ? describe(s) : u"a snapshot of target %1"_s.arg(s.targetId));
        // As in the official clients, an error ends the listen.
        if (!outcome.errors.isEmpty()) {
            // Responses after the error are not applied. Snapshots that came in the same outcome
            // have already been recorded above.
            failed = true;
            break;
        }
    }
    QStringList expected;
    for (const QJsonValue &s : c.body.value(u"snapshots"_s).toArray())
        expected << describe(expectedSnapshotOf(s.toObject()));
    const bool isError = c.body.value(u"isError"_s).toBool();
    // Both must agree: with the right snapshots but no error where one is expected, the case still
    // fails.
    if (got == expected && failed == isError)
        return std::nullopt;
    return u"expected%1\n  %2\n     got%3\n  %4"_s.arg(
        isError ? u" then an error"_s : QString(), expected.join(u"\n  "_s),
        failed ? u" then an error"_s : QString(), got.join(u"\n  "_s));
}

class ClientConformance : public ::testing::Test {
protected:
    // A missing directory skips the tests. Without this, runCases would find no cases and fail. A
    // directory that exists but has no matching files still fails there.
    void SetUp() override
    {
        if (!QDir(casesDir()).exists())
            GTEST_SKIP() << "the conformance cases are not beside the source tree: "
                         << casesDir().toStdString();
    }
};

} // namespace

TEST_F(ClientConformance, ListenResponsesGiveTheExpectedSnapshots)
{
    // runListen does its own comparison, since the expected answer is a series of snapshots and
    // not one encoded request.
    report("listen", runCases({u"listen"_s}, runListen));
}

TEST_F(ClientConformance, WritesEncodeAsTheExpectedCommit)
{
    // The "get" files are loaded only to be counted: every one of them matches a skip pattern, so
    // encodeWrite needs no branch for them.
    report("create, set, update, delete, get",
           runCases({u"create"_s, u"set"_s, u"update"_s, u"delete"_s, u"get"_s}, [](const Case &c) {
               // Only the writes of the expected commit request are compared, not its other
               // fields.
               return expectEncoding(c, c.body.value(u"request"_s).toObject().value(u"writes"_s),
                                     [&] { return encodeWrite(c); });
           }));
}

TEST_F(ClientConformance, QueriesEncodeAsTheExpectedStructuredQuery)
{
    report("query", runCases({u"query"_s}, [](const Case &c) {
               // buildQuery is called inside the lambda and not before it, so a CloudError thrown
               // while the query is built also counts as the refusal.
               return expectEncoding(c, c.body.value(u"query"_s), [&] {
                   return QueryEncoder::structuredQuery(buildQuery(c.body), names);
               });
           }));
}
