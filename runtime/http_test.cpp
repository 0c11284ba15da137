/*
 * Exercises Http end to end against real sockets on 127.0.0.1. LoopbackServer accepts on a
 * background thread, gives each connection its own worker, parses the request head into a Request
 * and writes back whatever route returns. A bare LoopbackSocket gives a port that refuses
 * connections or one that listens but never answers, and testhttp::Server supplies faults for the
 * stall tests. Events records each handler call as a prefixed string in call order, and
 * RecordingSink records the lengths passed to prepare and every byte written, so most tests
 * compare those records with the report order Http promises.
 */
#include "runtime/http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "platform/shared/no_copy.h"
#include "runtime/strings.h"
#include "tools/testhttp/server.h"

namespace rt {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A listening TCP socket on 127.0.0.1 with a port of the system's choice.
class LoopbackSocket : private morvick::NoCopy {
public:
    // The zeroed address leaves port 0, so bind takes a free port chosen by the system and
    // getsockname reads it back into port_. Without listen, a connect to that port is refused;
    // with it, connections queue (backlog 64) until accepted.
    explicit LoopbackSocket(bool listening) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            (listening && listen(fd_, 64) != 0) ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("could not open a loopback socket");
        }
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackSocket() { close(fd_); }

    int fd() const { return fd_; }
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_;
    int port_ = 0;
};

struct Request {
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
};

// Builds a complete response with Connection: close; extraHeaders must end in \r\n itself, as in
// "Location: /text\r\n".
std::string response(int status, const std::string& body, const std::string& extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) +
           " Status\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// Sends the body in pieces of at most 1000 bytes, each prefixed by its size in hex, so 200000
// bytes become 200 pieces of 3e8 followed by the closing 0 chunk. No Content-Length is sent, so
// the client learns no length in advance.
std::string chunked(const std::string& body) {
    std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (size_t start = 0; start < body.size(); start += 1000) {
        const std::string piece = body.substr(start, 1000);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        out += size + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

std::string patternBody(size_t size) {
    std::string body;
    // A deterministic letter pattern, so a lost or reordered byte fails the comparison; i = 0
    // gives a, and i = 1 gives (31 % 26 = 5) f.
    for (size_t i = 0; i < size; ++i) body += static_cast<char>('a' + (i * 31 + i / 97) % 26);
    return body;
}

// A small HTTP/1.1 server on loopback answering each connection on its own thread.
class LoopbackServer {
public:
    // acceptor_ is declared last, so the accept thread starts only after the socket, handler, flag
    // and worker list it uses exist.
    explicit LoopbackServer(std::function<std::string(const Request&)> answer)
        : socket_(true), answer_(std::move(answer)), acceptor_([this] { acceptLoop(); }) {}

    // The acceptor is joined first, so no worker can be added while the workers are joined under
    // the lock.
    ~LoopbackServer() {
        stop_ = true;
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& worker : workers_) worker.join();
    }

    std::string url(const std::string& path) const { return socket_.url(path); }

private:
    void acceptLoop() {
        while (!stop_) {
            pollfd waiting{socket_.fd(), POLLIN, 0};
            // The 20 ms poll timeout lets the loop notice stop_ even when no connection arrives.
            if (poll(&waiting, 1, 20) <= 0) continue;
            const int connection = accept(socket_.fd(), nullptr, nullptr);
            if (connection < 0) continue;
            std::lock_guard lock(mutex_);
            workers_.emplace_back([this, connection] { serve(connection); });
        }
    }

    void serve(int connection) {
        std::string received;
        char buffer[4096];
        // Reads only up to the blank line ending the head, since a GET carries no body; a closed
        // or failed read ends the loop with whatever arrived.
        while (received.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = read(connection, buffer, sizeof buffer);
            if (got <= 0) break;
            received.append(buffer, static_cast<size_t>(got));
        }
        Request request;
        const std::vector<std::string> lines = split(received, "\r\n");
        // The request line reads "GET /path HTTP/1.1", so the second token is the path.
        const std::vector<std::string> first = split(lines.at(0), " ");
        if (first.size() > 1) request.path = first[1];
        for (size_t i = 1; i < lines.size(); ++i) {
            const size_t colon = lines[i].find(':');
            if (colon == std::string::npos) continue;
            // Names are stored in lower case and values trimmed, so route finds "range" however
            // the client spelled it.
            request.headers[toLower(lines[i].substr(0, colon))] = trim(lines[i].substr(colon + 1));
        }
        const std::string reply = answer_(request);
        // write may take only part of the reply, so it loops until all is sent or the peer is
        // gone; the close that follows matches the Connection: close header.
        for (size_t sent = 0; sent < reply.size();) {
            const ssize_t wrote = write(connection, reply.data() + sent, reply.size() - sent);
            if (wrote <= 0) break;
            sent += static_cast<size_t>(wrote);
        }
        close(connection);
    }

    LoopbackSocket socket_;
    std::function<std::string(const Request&)> answer_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

// Shared by /big and /chunked; at 200000 bytes, a cap of 199999 sits one byte below it.
const std::string kBig = patternBody(200000);

std::string route(const Request& request) {
    if (request.path == "/text") return response(200, "hello");
    if (request.path == "/big") return response(200, kBig);
    if (request.path == "/chunked") return chunked(kBig);
    if (request.path == "/empty") return response(200, "");
    // Announces 1000 bytes, sends 5 and closes, so the body ends short.
    if (request.path == "/cut") {
        return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nshort";
    }
    if (request.path == "/redirect") return response(302, "moved", "Location: /text\r\n");
    // 23 digits do not fit in 63 bits, so contentLength refuses the value.
    if (request.path == "/overflow") {
        return "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n"
               "Connection: close\r\n\r\nbody";
    }
    if (request.path == "/negative") {
        return "HTTP/1.1 200 OK\r\nContent-Length: -5\r\nConnection: close\r\n\r\nbody";
    }
    // Echoes the Range and Cache-Control values the client sent, with "-" for an absent one, under
    // the success status 206.
    if (request.path == "/headers") {
        const auto header = [&](const std::string& name) {
            const auto found = request.headers.find(name);
            return found == request.headers.end() ? std::string("-") : found->second;
        };
        return response(206, header("range") + "|" + header("cache-control"));
    }
    // Every other path gets a 404 with an HTML body that Http must not deliver.
    return response(404, "<html><body>not here</body></html>");
}

// Records everything a request reports, in order.
struct Events {
    std::vector<std::string> list;

    // All three handlers append to list, so the result shows the order of the calls.
    void attach(Http& http) {
        http.onStatus = [this](int status) { list.push_back("status " + std::to_string(status)); };
        http.onData = [this](const std::string& body) { list.push_back("data " + body); };
        http.onError = [this](const std::string& message) { list.push_back("error " + message); };
    }
};

// Runs the request and answers what it reported, in order.
std::vector<std::string> reported(Http& http) {
    Events events;
    events.attach(http);
    http.request();
    return events.list;
}

class RecordingSink : public HttpSink {
public:
    std::vector<int64_t> prepared;
    std::string bytes;
    // Set when a write comes before any prepare, to check that a known length is announced first.
    bool wroteBeforePrepare = false;

    void prepare(int64_t length) override { prepared.push_back(length); }
    size_t writeBytes(const uint8_t* data, size_t length) override {
        if (prepared.empty()) wroteBeforePrepare = true;
        bytes.append(reinterpret_cast<const char*>(data), length);
        return length;
    }
    void writeByte(uint8_t byte) override { bytes += static_cast<char>(byte); }
};

class HttpTest : public ::testing::Test {
protected:
    // Each test gets a fresh server that answers through route.
    LoopbackServer server_{route};
};

TEST_F(HttpTest, TextBodyArrivesAfterTheStatus) {
    Http http(server_.url("/text"));
    EXPECT_THAT(reported(http), ElementsAre("status 200", "data hello"));
}

TEST_F(HttpTest, ExtraHeadersAreSentAndPartialContentIsSuccess) {
    Http http(server_.url("/headers"));
    http.setHeader("Range", "bytes=0-");
    http.setHeader("Cache-Control", "no-cache");
    // Replaces the first header by its case-insensitive name, leaving two headers, and bytes=5- is
    // what the server sees.
    http.setHeader("range", "bytes=5-");
    EXPECT_THAT(reported(http), ElementsAre("status 206", "data bytes=5-|no-cache"));
    EXPECT_EQ(http.headers().size(), 2u);
}

TEST_F(HttpTest, SinkLearnsAKnownLengthBeforeTheFirstWrite) {
    Http http(server_.url("/big"));
    Events events;
    events.attach(http);
    RecordingSink sink;
    http.request(sink);
    // The announced 200000 bytes reach prepare once, before any write; with a sink onData is never
    // called, so only the status is reported.
    EXPECT_THAT(sink.prepared, ElementsAre(static_cast<int64_t>(kBig.size())));
    EXPECT_FALSE(sink.wroteBeforePrepare);
    EXPECT_EQ(sink.bytes, kBig);
    EXPECT_THAT(events.list, ElementsAre("status 200"));
}

TEST_F(HttpTest, SinkWithoutAKnownLengthIsNotPrepared) {
    Http http(server_.url("/chunked"));
    RecordingSink sink;
    http.request(sink);
    // The chunked answer has no Content-Length, so prepare is never called.
    EXPECT_THAT(sink.prepared, IsEmpty());
    EXPECT_EQ(sink.bytes, kBig);
}

TEST_F(HttpTest, AnEmptyBodyPreparesZeroAndWritesNothing) {
    Http http(server_.url("/empty"));
    RecordingSink sink;
    http.request(sink);
    // An empty body triggers no write; prepare(0) comes from run after the successful transfer.
    EXPECT_THAT(sink.prepared, ElementsAre(0));
    EXPECT_EQ(sink.bytes, "");
}

TEST_F(HttpTest, AnErrorStatusIsReportedAndItsBodyIsNotDelivered) {
    Http http(server_.url("/missing"));
    // The 404 page is read and dropped; with a sink the same happens, and the sink is neither
    // prepared nor written.
    EXPECT_THAT(reported(http), ElementsAre("status 404", "error Http Error #404"));

    Events sinkEvents;
    sinkEvents.attach(http);
    RecordingSink sink;
    http.request(sink);
    EXPECT_THAT(sinkEvents.list, ElementsAre("status 404", "error Http Error #404"));
    EXPECT_THAT(sink.prepared, IsEmpty());
    EXPECT_EQ(sink.bytes, "");
}

TEST_F(HttpTest, ABodyCutShortIsAFailureNotData) {
    // A connection closed before the announced length is a library error, reported with host:port
    // and without onData.
    Http http(server_.url("/cut"));
    std::vector<std::string> errors;
    bool delivered = false;
    http.onData = [&](const std::string&) { delivered = true; };
    http.onError = [&](const std::string& message) { errors.push_back(message); };
    http.request();
    EXPECT_FALSE(delivered);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(startsWith(errors[0], "Transfer failed on 127.0.0.1:")) << errors[0];
}

TEST_F(HttpTest, RedirectsAreFollowed) {
    Http http(server_.url("/redirect"));
    // Only the final answer's status is reported; the 302 is never seen by onStatus.
    EXPECT_THAT(reported(http), ElementsAre("status 200", "data hello"));
}

TEST(HttpFailureTest, ARefusedConnectionNamesHostAndPort) {
    // Bound but not listening, so the connection is refused.
    LoopbackSocket closed(false);
    Http http(closed.url("/a.v"));
    EXPECT_THAT(reported(http), ElementsAre("error Failed to connect on 127.0.0.1:" +
                                            std::to_string(closed.port())));
}

TEST(HttpFailureTest, AServerThatNeverAnswersTimesOutAsAConnectionFailure) {
    // The socket listens but nothing ever answers; the request ends as a timeout, which is
    // reported as a failed connection.
    LoopbackSocket silent(true);
    Http http(silent.url("/a.v"));
    http.setConnectionTimeout(0.2);
    EXPECT_THAT(reported(http), ElementsAre("error Failed to connect on 127.0.0.1:" +
                                            std::to_string(silent.port())));
}

TEST(HttpFailureTest, UnusableUrlsAreReported) {
    Http http("ftp://127.0.0.1/file");
    // ftp is outside the allowed protocols, so the text names the whole URL.
    EXPECT_THAT(reported(http), ElementsAre("error Invalid URL ftp://127.0.0.1/file"));
}

TEST(HttpFailureTest, WithoutAnErrorHandlerAFailureThrows) {
    LoopbackSocket closed(false);
    Http http(closed.url("/"));
    // No onError is set, so the refused connection throws.
    EXPECT_THROW(http.request(), HttpError);
}

TEST_F(HttpTest, BodiesOverTheCapFailWhetherAnnouncedOrNot) {
    // Covers an announced length refused in onHeader and an unannounced chunked body refused in
    // onWrite, each with and without a sink.
    for (const char* path : {"/big", "/chunked"}) {
        for (bool toSink : {false, true}) {
            Http http(server_.url(path));
            http.setBodyCap(static_cast<int64_t>(kBig.size()) - 1);
            Events events;
            events.attach(http);
            RecordingSink sink;
            toSink ? http.request(sink) : http.request();
            ASSERT_FALSE(events.list.empty()) << path;
            EXPECT_NE(events.list.back().find("error Transfer failed on 127.0.0.1:"),
                      std::string::npos)
                << path << ": " << events.list.back();
            EXPECT_NE(events.list.back().find("larger than the cap of 199999 bytes"),
                      std::string::npos)
                << path << ": " << events.list.back();
            // The sink never receives the whole body in any of the four runs.
            EXPECT_LT(sink.bytes.size(), kBig.size()) << path;
        }
    }
    // Exactly the cap is fine.
    Http http(server_.url("/big"));
    // onWrite compares with >, so a cap equal to the body's length passes.
    http.setBodyCap(static_cast<int64_t>(kBig.size()));
    std::string body;
    http.onData = [&](const std::string& b) { body = b; };
    http.request();
    EXPECT_EQ(body, kBig);
}

TEST_F(HttpTest, ALengthThatIsNoNumberOrOverflowsIsAnError) {
    for (const char* path : {"/overflow", "/negative"}) {
        Http http(server_.url(path));
        Events events;
        events.attach(http);
        RecordingSink sink;
        // The refusal happens in onHeader before any body byte, so the sink is never prepared and,
        // with the transfer failed, no status is reported.
        http.request(sink);
        ASSERT_EQ(events.list.size(), 1u) << path;
        EXPECT_EQ(events.list[0].rfind("error Transfer failed on 127.0.0.1:", 0), 0u)
            << events.list[0];
        EXPECT_TRUE(sink.prepared.empty()) << path;
    }
}

TEST(HttpFailureTest, ABodyTricklingInEndsAtTheDeadline) {
    // Sends the head and one byte of a longer body, then holds the connection until the client
    // gives up: only the overall deadline can end the request, the stall limit is far off.
    LoopbackSocket listening(true);
    std::thread server([&] {
        const int connection = accept(listening.fd(), nullptr, nullptr);
        if (connection < 0) return;
        char buffer[4096];
        std::string received;
        while (received.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = read(connection, buffer, sizeof buffer);
            if (got <= 0) break;
            received.append(buffer, static_cast<size_t>(got));
        }
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nx";
        if (write(connection, head.data(), head.size()) > 0) {
            // Reads until the client closes, so the join below returns only after the client gave
            // up.
            while (read(connection, buffer, sizeof buffer) > 0) {
            }
        }
        close(connection);
    });
    Http http(listening.url("/versions.txt"));
    // A 3600 s connect and low-speed limit leaves only the 0.5 s deadline to end the request, and
    // its timeout reads as a connect failure.
    http.setConnectionTimeout(3600);
    http.setDeadline(0.5);
    Events events;
    events.attach(http);
    http.request();
    server.join();
    EXPECT_THAT(events.list, ElementsAre("error Failed to connect on 127.0.0.1:" +
                                         std::to_string(listening.port())));
}

TEST(HttpStallTest, HeldBackHeadersAndTricklingBodiesEndAsConnectionFailures) {
    testhttp::Server server;
    server.addFile("/f", std::string(1000, 'f'));
    const std::string where = "Failed to connect on 127.0.0.1:" + std::to_string(server.port());
    struct Case {
        testhttp::Fault fault;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {testhttp::Fault::stall(), "no complete header within 1 s"},
        // Half a byte a second, then two, in the header.
        {testhttp::Fault::splitHeader(1, std::chrono::seconds(2)), "no complete header within 1 s"},
        {testhttp::Fault::splitHeader(1, std::chrono::milliseconds(500)),
         "no complete header within 1 s"},
        {testhttp::Fault::pauseMidBody(10, std::chrono::hours(1)), "fewer than 64 bytes in 2 s"},
        {testhttp::Fault::slowBody(2), "fewer than 64 bytes in 2 s"},
    };
    for (const Case& c : cases) {
        server.setFault("/f", c.fault);
        Http http(server.url("/f"));
        http.setConnectionTimeout(3600);
        // With the deadline off and the connect limit at 3600 s, only the stall limits can end
        // these requests.
        http.setDeadline(0);
        // Header within 1 s, and at least 64 body bytes in every 2 s window; each expected cause
        // is the text stalledNow builds from these numbers.
        http.setStallLimits({1, 64, 2});
        EXPECT_THAT(reported(http), ElementsAre("error " + where + ": " + c.cause))
            << c.fault.describe();
    }
}

TEST(HttpStallTest, ASlowBodyAboveTheRateAndARedirectedAnswerArriveWhole) {
    testhttp::Server server;
    const std::string body(3000, 's');
    server.addFile("/f", body);
    server.setFault("/f", testhttp::Fault::slowBody(2000));
    server.addFile("/moved", "");
    server.setFault("/moved", testhttp::Fault::redirect(302, "/f"));
    for (const char* path : {"/f", "/moved"}) {
        Http http(server.url(path));
        // 10 s for the header and 64 bytes per 10 s; the /moved path checks that a followed
        // redirect gives its answer the header limit anew.
        http.setStallLimits({10, 64, 10});
        EXPECT_THAT(reported(http), ElementsAre("status 200", "data " + body)) << path;
    }
}

TEST_F(HttpTest, AnErrorHandlerMayIssueTheNextRequestAndReplaceItself) {
    Http http(server_.url("/missing"));
    std::vector<std::string> seen;
    http.onData = [&](const std::string& body) { seen.push_back("data " + body); };
    http.onError = [&](const std::string& message) {
        seen.push_back("error " + message);
        // run works on copies of the handlers, so replacing onError inside the running one is
        // allowed; the nested request succeeds, and its onData fires before the outer handler
        // returns.
        http.onError = [&](const std::string& again) { seen.push_back("second " + again); };
        http.url = server_.url("/text");
        http.request();
        seen.push_back("returned");
    };
    http.request();
    EXPECT_THAT(seen, ElementsAre("error Http Error #404", "data hello", "returned"));
}

TEST_F(HttpTest, SinksThatTakeLittleAtATimeStillGetEveryByte) {
    class ByteSink : public HttpSink {
    public:
        std::string bytes;
        void writeByte(uint8_t byte) override { bytes += static_cast<char>(byte); }
    };
    class SmallSink : public RecordingSink {
    public:
        size_t writeBytes(const uint8_t* data, size_t length) override {
            // Takes at most 7 bytes per call, so Transfer::write loops; a 20-byte piece goes in as
            // 7, 7 and 6.
            return RecordingSink::writeBytes(data, std::min<size_t>(length, 7));
        }
    };
    Http http(server_.url("/big"));
    ByteSink byteSink;
    // ByteSink overrides only writeByte, so the body passes through the writeBytes it inherits
    // from HttpSink.
    http.request(byteSink);
    EXPECT_EQ(byteSink.bytes, kBig);
    SmallSink smallSink;
    http.request(smallSink);
    EXPECT_EQ(smallSink.bytes, kBig);
}

TEST_F(HttpTest, ASinkThatFailsEndsTheRequestWithItsError) {
    class FullDisk : public RecordingSink {
    public:
        size_t writeBytes(const uint8_t*, size_t) override {
            // The sink's own exception comes out of request unchanged.
            throw std::runtime_error("disk full");
        }
    };
    class Refusing : public RecordingSink {
    public:
        // Taking 0 bytes makes Transfer::write throw HttpError.
        size_t writeBytes(const uint8_t*, size_t) override { return 0; }
    };
    Http http(server_.url("/big"));
    Events events;
    events.attach(http);
    FullDisk full;
    EXPECT_THROW(
        {
            try {
                http.request(full);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "disk full");
                throw;
            }
        },
        std::runtime_error);
    Refusing refusing;
    EXPECT_THROW(http.request(refusing), HttpError);
    // Sink failures are rethrown before any handler runs, so nothing is recorded.
    EXPECT_THAT(events.list, IsEmpty());
}

TEST_F(HttpTest, ThreadsRunRequestsAtTheSameTime) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 5;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread uses its own Http object and alternates, by the parity of t + round, between
        // /text through onData and /big through a sink.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                Http http(server_.url((t + round) % 2 == 0 ? "/text" : "/big"));
                http.onError = [](const std::string&) {};
                if ((t + round) % 2 == 0) {
                    http.onData = [&](const std::string& body) {
                        if (body == "hello") ++good;
                    };
                    http.request();
                } else {
                    RecordingSink sink;
                    http.request(sink);
                    if (sink.bytes == kBig) ++good;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // All 8 × 5 = 40 requests must succeed.
    EXPECT_EQ(good.load(), kThreads * kRounds);
}

}  // namespace
}  // namespace rt
