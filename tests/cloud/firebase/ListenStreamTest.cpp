// The Listen stream against a stand-in Firestore gRPC service on loopback, which answers each
// connection as a test scripts it: the statuses the emulator never gives (an expired token, a
// refused one, a missing index, an unavailable service) and what the client sends on each.
#include "cloud/firebase/RestDocumentStore.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <mutex>

using namespace Qt::Literals::StringLiterals;
namespace v1 = google::firestore::v1;

namespace orvella::cloud::firebase {

using orvella::test::waitUntil;

namespace {

// How the stand-in answers one connection: it reads the first request, then, when `serve`, makes
// every target it is asked for current (empty, with a resume token); then it ends the call with
// `code`, or, for OK while serving, keeps it open until the client goes.
struct Answer {
    grpc::StatusCode code = grpc::OK;
    bool serve = false;
};

// A record is added as soon as the call arrives, before its first request has been read, so the
// list can already count a connection whose requests are still empty.
struct Connection {
    // Owned copies, because the string references in the gRPC context do not outlive the call,
    // while the test reads these after the server has shut down.
    std::multimap<std::string, std::string> metadata;
    QList<v1::ListenRequest> requests;
    // Set only for an answer whose code is OK. A call ended by a scripted failure leaves it false.
    bool closed = false; // by the client
};

// Answers go out in order of arrival: the first connection takes m_answers[0], the second
// m_answers[1]. gRPC runs Listen on its own threads while the test polls connections(), so the
// mutex guards the whole of m_connections.
class StandInFirestore final : public v1::Firestore::Service {
public:
    explicit StandInFirestore(QList<Answer> answers) : m_answers(std::move(answers)) {}

    // Returns a copy taken under the lock. A reference would let the test walk the list while a
    // handler thread appends to it.
    QList<Connection> connections() const
    {
        const std::lock_guard lock(m_mutex);
        return m_connections;
    }

    // Records the connection and picks its answer in one locked step, then loops over the client's
    // requests without holding the lock during reads and writes. The loop ends by a scripted break
    // or when Read fails, and the returned status is what the client sees as the end of the
    // stream.
    grpc::Status Listen(grpc::ServerContext *context,
                        grpc::ServerReaderWriter<v1::ListenResponse, v1::ListenRequest> *stream) override
    {
        qsizetype index = 0;
        // A connection beyond the script is still recorded, so a client that retries when it
        // should not shows up as a wrong connection count. UNAVAILABLE merely ends that call
        // without serving it.
        Answer answer{grpc::UNAVAILABLE, false}; // beyond the script
        {
            const std::lock_guard lock(m_mutex);
            Connection connection;
            for (const auto &[key, value] : context->client_metadata())
                connection.metadata.emplace(std::string(key.data(), key.size()),
                                            std::string(value.data(), value.size()));
            // The size before the append is this connection's position. Taking it under the same
            // lock as the append keeps two simultaneous calls from getting the same index.
            index = m_connections.size();
            m_connections << connection;
            if (index < m_answers.size())
                answer = m_answers[index];
        }
        v1::ListenRequest request;
        bool first = true;
        // Read blocks until the client sends something and returns false once the client has
        // closed or cancelled the stream. This is what keeps a served OK connection open.
        while (stream->Read(&request)) {
            {
                const std::lock_guard lock(m_mutex);
                // Looked up by index each time rather than through a kept reference, which would
                // dangle if another connection made the list reallocate.
                m_connections[index].requests << request;
            }
            if (!answer.serve)
                break;
            // Requests without an added target, such as a removal, are recorded above but get no
            // reply.
            if (request.has_add_target()) {
                const int id = request.add_target().target_id();
                v1::ListenResponse response;
                response.mutable_target_change()->set_target_change_type(v1::TargetChange::ADD);
                response.mutable_target_change()->add_target_ids(id);
                stream->Write(response);
                response.mutable_target_change()->set_target_change_type(v1::TargetChange::CURRENT);
                // The token names the target and the connection that issued it: target 2 on
                // connection 0 gives "resume-2-0". The test can therefore tell which connection a
                // later request resumes from.
                response.mutable_target_change()->set_resume_token("resume-" + std::to_string(id) + "-" +
                                                                   std::to_string(index));
                stream->Write(response);
                // The CURRENT message reuses the target id set for ADD, but the next one must
                // carry no id: a NO_CHANGE with a read time and no targets marks a consistent
                // point for the whole stream, which lets the client raise its snapshot.
                response.Clear();
                response.mutable_target_change()->set_target_change_type(v1::TargetChange::NO_CHANGE);
                // Later connections get later read times, 1000 for the first and 1002 for the
                // third, so a resumed stream does not go back in time.
                response.mutable_target_change()->mutable_read_time()->set_seconds(1000 + index);
                stream->Write(response);
            }
            // A served connection with a failure code drops only here, after the target is current
            // and has its token. The client then has something to resume from.
            if (first && answer.code != grpc::OK)
                break;
            first = false;
        }
        if (answer.code == grpc::OK) {
            const std::lock_guard lock(m_mutex);
            m_connections[index].closed = true;
        }
        return {answer.code, answer.code == grpc::OK ? std::string() : "scripted failure"};
    }

private:
    const QList<Answer> m_answers;
    mutable std::mutex m_mutex;
    QList<Connection> m_connections;
};

// An absent header gives "(none)", which a failed comparison shows apart from a header that was
// sent empty. Names must be in lower case, as gRPC metadata keys are.
std::string header(const Connection &connection, const std::string &name)
{
    const auto it = connection.metadata.find(name);
    return it == connection.metadata.end() ? std::string("(none)") : it->second;
}

} // namespace

// Runs the table below, with a new server and store for each case, and compares how the listener
// ended, how often the client connected and what it sent first on each connection.
TEST(ListenStream, AnswersOfTheServiceEndOrResumeTheListener)
{
    // In the dropped-stream case connection 0 serves a snapshot and fails, connection 1 fails
    // before serving, and connection 2 serves the same empty result. That makes three connections
    // but one snapshot, since the listener must not hear an unchanged result again.
    const struct {
        const char *name;
        QList<Answer> answers;
        QString error;   // the listener's end, "" for none
        int connections; // how many the client opened
        int snapshots;
    } cases[]{
        {"an expired token is fetched again", {{grpc::UNAUTHENTICATED}, {grpc::OK, true}}, {}, 2, 1},
        {"a token refused twice ends it",
         {{grpc::UNAUTHENTICATED}, {grpc::UNAUTHENTICATED}, {grpc::OK, true}},
         ErrorCode::Unauthenticated,
         2,
         0},
        {"a dropped stream resumes, repeating nothing",
         {{grpc::UNAVAILABLE, true}, {grpc::INTERNAL}, {grpc::OK, true}},
         {},
         3,
         1},
        {"refused by the rules", {{grpc::PERMISSION_DENIED}}, ErrorCode::PermissionDenied, 1, 0},
        {"a missing index", {{grpc::FAILED_PRECONDITION}}, ErrorCode::FailedPrecondition, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the server so that it is destroyed after it: the server keeps a plain
        // pointer to the registered service.
        StandInFirestore service(c.answers);
        int port = 0;
        grpc::ServerBuilder builder;
        // Port 0 lets the system choose a free port, which BuildAndStart writes into port.
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        const std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
        ASSERT_TRUE(server);

        // These outlive the inner block because the store's callbacks hold references to them
        // until the store is gone.
        int tokens = 0;
        int snapshots = 0;
        std::optional<CloudError> error;
        {
            RestStoreOptions options;
            options.projectId = u"p"_s;
            // Numbering the tokens by fetch makes the authorization header show which fetch a
            // connection used.
            options.accessToken = [&tokens] { return u"token-%1"_s.arg(++tokens); };
            options.listenEndpoint = u"127.0.0.1:%1"_s.arg(port);
            options.listenTls = false;
            options.listenBackoff = std::chrono::milliseconds(10);
            RestDocumentStore store(options);
            const auto registration = store.listenQuery(
                Query(CollectionPath::parse(u"c"_s)), [&](const QuerySnapshot &) { ++snapshots; },
                [&](const CloudError &e) { error = e; });
            // An error ends the wait at once. Otherwise the last connection must also have
            // delivered its first request, because it is counted before that request is read and
            // the checks below look at it.
            ASSERT_TRUE(waitUntil([&] {
                return error ||
                       (service.connections().size() == c.connections &&
                        !service.connections().last().requests.isEmpty() && snapshots == c.snapshots);
            }));
            // Time for a wrong extra connection or snapshot to show.
            waitUntil([] { return false; }, std::chrono::milliseconds(200));
        }
        // Must come after the block that destroys the store. Shutdown without a deadline waits for
        // running calls, and a served OK call runs until its client goes.
        server->Shutdown();

        // A listener that did not end gives a null QString, which equals the empty error of the
        // table.
        EXPECT_EQ(error ? error->code() : QString(), c.error);
        EXPECT_EQ(snapshots, c.snapshots);
        const QList<Connection> connections = service.connections();
        // Fatal on a mismatch, because the code below indexes both this list and the scripted
        // answers by it.
        ASSERT_EQ(connections.size(), c.connections);
        for (qsizetype i = 0; i < connections.size(); ++i) {
            const Connection &connection = connections[i];
            // Connection 0 must carry token-1, connection 1 token-2 and so on: one fetch for each
            // connection, after a dropped stream as well as after a refused token.
            EXPECT_EQ(header(connection, "authorization"), "Bearer token-" + std::to_string(i + 1));
            EXPECT_EQ(header(connection, "google-cloud-resource-prefix"), "projects/p/databases/(default)");
            EXPECT_EQ(header(connection, "x-goog-request-params"),
                      "database=projects%2Fp%2Fdatabases%2F%28default%29");
            ASSERT_FALSE(connection.requests.isEmpty());
            const v1::ListenRequest &add = connection.requests.first();
            EXPECT_EQ(add.database(), "projects/p/databases/(default)");
            EXPECT_EQ(add.add_target().query().parent(), "projects/p/databases/(default)/documents");
            EXPECT_EQ(add.add_target().query().structured_query().from(0).collection_id(), "c");
        }
        const std::string first = std::to_string(connections[0].requests.first().add_target().target_id());
        std::string expected; // a target resumes from its last consistent point, if any
        // With the dropped stream, connection 1 must send the token of connection 0. Connection 1
        // served nothing, so connection 2 must send that same token again. After an unserved
        // refusal the expected token stays empty.
        for (qsizetype i = 1; i < connections.size(); ++i) {
            if (c.answers[i - 1].serve)
                expected = "resume-" + first + "-" + std::to_string(i - 1);
            EXPECT_EQ(connections[i].requests.first().add_target().resume_token(), expected)
                << "connection " << i;
        }
    }
}

namespace {

// Builds a target change. NO_CHANGE without ids also gets a read time, which makes it the
// consistent point of the whole stream; with ids it would concern just those targets.
v1::ListenResponse targetChange(v1::TargetChange::TargetChangeType type, QList<int> ids,
                                std::string token = {})
{
    v1::ListenResponse response;
    response.mutable_target_change()->set_target_change_type(type);
    for (int id : ids)
        response.mutable_target_change()->add_target_ids(id);
    response.mutable_target_change()->set_resume_token(token);
    if (type == v1::TargetChange::NO_CHANGE && ids.isEmpty())
        response.mutable_target_change()->mutable_read_time()->set_seconds(2000);
    return response;
}

// The document carries its full resource name in collection c, which the test's query listens to,
// and an update time but no fields, so the test can tell documents apart by id alone.
v1::ListenResponse documentChange(int target, const std::string &id)
{
    v1::ListenResponse response;
    response.mutable_document_change()->mutable_document()->set_name(
        "projects/p/databases/(default)/documents/c/" + id);
    response.mutable_document_change()->mutable_document()->mutable_update_time()->set_seconds(1);
    response.mutable_document_change()->add_target_ids(target);
    return response;
}

// Sends one document, then counts none for the target: the client must ask for it again from
// scratch. Between its removal and its new addition the stand-in sends a stale document the
// client must not take.
class FilterMismatchFirestore final : public v1::Firestore::Service {
public:
    QList<v1::ListenRequest> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // The count of adds is local to the call. A client that reconnected instead of reusing the
    // stream would get the first answer again, and its extra requests would show in the recorded
    // list.
    grpc::Status Listen(grpc::ServerContext *,
                        grpc::ServerReaderWriter<v1::ListenResponse, v1::ListenRequest> *stream) override
    {
        v1::ListenRequest request;
        int adds = 0;
        while (stream->Read(&request)) {
            {
                const std::lock_guard lock(m_mutex);
                m_requests << request;
            }
            if (request.has_add_target() && ++adds == 1) {
                const int id = request.add_target().target_id();
                stream->Write(targetChange(v1::TargetChange::ADD, {id}));
                stream->Write(documentChange(id, "x"));
                stream->Write(targetChange(v1::TargetChange::CURRENT, {id}, "first"));
                stream->Write(targetChange(v1::TargetChange::NO_CHANGE, {}));
                // The filter says that the target matches 0 documents while the client holds one,
                // x. That disagreement is what must set off the removal and the new addition.
                v1::ListenResponse filter;
                filter.mutable_filter()->set_target_id(id);
                filter.mutable_filter()->set_count(0);
                stream->Write(filter);
            } else if (request.remove_target() != 0) {
                // The stale document follows the confirmed removal and names a target that is
                // about to be added again under the same id. Taking it would put "stale" into the
                // second snapshot.
                stream->Write(targetChange(v1::TargetChange::REMOVE, {request.remove_target()}));
                stream->Write(documentChange(request.remove_target(), "stale"));
            } else if (request.has_add_target()) {
                const int id = request.add_target().target_id();
                stream->Write(targetChange(v1::TargetChange::ADD, {id}));
                // The target becomes current without a document, so the second snapshot must be
                // empty.
                stream->Write(targetChange(v1::TargetChange::CURRENT, {id}, "second"));
                stream->Write(targetChange(v1::TargetChange::NO_CHANGE, {}));
            }
        }
        return grpc::Status::OK;
    }

private:
    mutable std::mutex m_mutex;
    QList<v1::ListenRequest> m_requests;
};

} // namespace

// Expects exactly three requests, in this order: add, remove, and add again under the same id. The
// listener must hear one snapshot with x and then an empty one, with no error in between.
TEST(ListenStream, DisagreeingCountStartsTheTargetOverOnTheSameStream)
{
    FilterMismatchFirestore service;
    int port = 0;
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service);
    const std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    ASSERT_TRUE(server);

    QList<QStringList> heard;
    std::optional<CloudError> error;
    {
        RestStoreOptions options;
        options.projectId = u"p"_s;
        options.listenEndpoint = u"127.0.0.1:%1"_s.arg(port);
        options.listenTls = false;
        RestDocumentStore store(options);
        const auto registration = store.listenQuery(
            Query(CollectionPath::parse(u"c"_s)),
            [&](const QuerySnapshot &snapshot) {
                QStringList ids;
                for (const DocumentSnapshot &document : snapshot)
                    ids << document.id();
                heard << ids;
            },
            [&](const CloudError &e) { error = e; });
        ASSERT_TRUE(waitUntil([&] { return error || heard.size() == 2; }));
        // A quiet period after the second snapshot, so that a further one would still be recorded
        // and break the comparison of the whole list.
        waitUntil([] { return false; }, std::chrono::milliseconds(200));
    }
    server->Shutdown();

    // The message is evaluated only when the expectation fails, which is exactly when the optional
    // holds an error.
    EXPECT_FALSE(error) << error->message().toStdString();
    EXPECT_EQ(heard, (QList<QStringList>{{u"x"_s}, {}}));
    const QList<v1::ListenRequest> requests = service.requests();
    ASSERT_EQ(requests.size(), 3);
    const int id = requests[0].add_target().target_id();
    EXPECT_EQ(requests[1].remove_target(), id);
    EXPECT_EQ(requests[2].add_target().target_id(), id);
    EXPECT_EQ(requests[2].add_target().resume_token(), ""); // from scratch
}

// The stream closes with its last listener; the next one connects anew with the token of its
// time, so that an account signed in meanwhile is the one the server sees.
TEST(ListenStream, ClosesWithItsLastListenerAndReconnectsWithAFreshToken)
{
    // Two served answers that stay open until the client goes, so a closed first connection can
    // only be the client's doing.
    StandInFirestore service({{grpc::OK, true}, {grpc::OK, true}});
    int port = 0;
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service);
    const std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    ASSERT_TRUE(server);
    {
        int tokens = 0;
        RestStoreOptions options;
        options.projectId = u"p"_s;
        options.accessToken = [&tokens] { return u"token-%1"_s.arg(++tokens); };
        options.listenEndpoint = u"127.0.0.1:%1"_s.arg(port);
        options.listenTls = false;
        RestDocumentStore store(options);
        int first = 0;
        int second = 0;
        auto registration = store.listenQuery(Query(CollectionPath::parse(u"c"_s)),
                                              [&](const QuerySnapshot &) { ++first; }, {});
        ASSERT_TRUE(waitUntil([&] { return first == 1; }));
        registration.reset();
        // Adding the next listener before the server has seen the close could let it race with the
        // end of the first stream. While no connection is recorded, value(0) gives a default one
        // that is not closed.
        ASSERT_TRUE(waitUntil([&] { return service.connections().value(0).closed; }));
        const auto next = store.listenDocument(DocumentPath::parse(u"c/d"_s),
                                               [&](const DocumentSnapshot &) { ++second; }, {});
        ASSERT_TRUE(waitUntil([&] { return second == 1; }));
        EXPECT_EQ(first, 1);
    }
    server->Shutdown();
    const QList<Connection> connections = service.connections();
    ASSERT_EQ(connections.size(), 2);
    EXPECT_EQ(header(connections[0], "authorization"), "Bearer token-1");
    EXPECT_EQ(header(connections[1], "authorization"), "Bearer token-2");
    // A document listener asks for a documents target with the full resource name, not for a
    // query.
    EXPECT_EQ(connections[1].requests.first().add_target().documents().documents(0),
              "projects/p/databases/(default)/documents/c/d");
}

} // namespace orvella::cloud::firebase
