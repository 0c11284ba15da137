/*
 * Tests CDownLoad against a loopback testhttp server whose faults shape each answer, pumping this
 * thread's loop until RecordingSink reports an end. The stage numbers 0, 1 and 2 in the
 * expectations are kConnecting, kHeaderArrived and kBodyComplete; fail code 0 is kFailOther and 1
 * is kFailConnect. The stall tests move the loop clock with ml_clock_advance instead of waiting.
 */
#include "updater/download.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/testhttp/server.h"
#include "updater/loop_fixture.h"
#include "updater/stall_limits.h"

namespace haldor {
namespace {

using testhttp::Fault;

class DownLoadTest : public LoopTest {
protected:
    // false only when Start refuses; true means the sink reached an end, which may be a failure.
    bool Fetch(const std::string& address) {
        if (!request.Start(address, &sink)) return false;
        return PumpUntil([this] { return sink.Ended(); });
    }
    testhttp::Server server;
    CDownLoad request;
    RecordingSink sink;
};

TEST_F(DownLoadTest, GetsABodyByItsLengthAndSendsTheExtraHeaders) {
    std::string bytes = Pattern(100000);
    server.addFile("/update/VerAndUrl.xml", bytes);
    request.SetExtraHeaders("User-Agent: AutoUpdate_Quarn\r\nCache-Control: no-cache\r\n");
    ASSERT_TRUE(Fetch(server.url("/update/VerAndUrl.xml")));
    EXPECT_TRUE(sink.fails.empty());
    // Connecting, header arrived and body complete, each reported once.
    EXPECT_EQ(sink.stages, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sink.lengths, (std::vector<std::uint64_t>{bytes.size()}));
    EXPECT_EQ(sink.body, bytes);
    EXPECT_TRUE(request.idle());
    auto logged = server.log().all();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].request.headers.get("User-Agent"), "AutoUpdate_Quarn");
    // The Host field carries the host alone, without the port.
    EXPECT_EQ(logged[0].request.headers.get("Host"), "127.0.0.1");
}

// The loop's clock is moved on by hand: the limits are the shipped ones. Checks that nothing
// happens yet stop kMarginMs short of a limit, for the real time the test itself takes.
constexpr std::uint64_t kMarginMs = 10'000;

TEST_F(DownLoadTest, AHeaderHeldBackFailsTheRequestAtTheHeaderLimit) {
    const StallLimits limits;
    server.addFile("/f", Pattern(10000));
    // A response held back before any header and a header paused for an hour partway through both
    // count as a held-back header.
    for (const Fault& fault : {Fault::stall(), Fault::splitHeader(20, std::chrono::hours(1))}) {
        server.setFault("/f", fault);
        server.log().clear();
        sink = RecordingSink();
        ASSERT_TRUE(request.Start(server.url("/f"), &sink));
        // Waiting for the logged request makes the clock jump start after the request has gone
        // out.
        ASSERT_TRUE(PumpUntil([&] { return server.log().countFor("/f") == 1; }));
        // Up to the margin short of the limit nothing may fail; the last advance of kMarginMs
        // crosses it.
        ml_clock_advance(limits.header_ms - kMarginMs);
        PumpFor(50);
        EXPECT_TRUE(sink.fails.empty()) << fault.describe();
        ml_clock_advance(kMarginMs);
        ASSERT_TRUE(PumpUntil([&] { return sink.Ended(); })) << fault.describe();
        EXPECT_EQ(sink.fails, (std::vector<int>{0}));
        EXPECT_TRUE(sink.lengths.empty());
        EXPECT_TRUE(request.idle());
    }
}

TEST_F(DownLoadTest, ABodyBelowTheRateFailsAtTheEndOfItsWindow) {
    const StallLimits limits;
    server.addFile("/f", Pattern(100000));
    // Two bytes a second.
    server.setFault("/f", Fault::slowBody(2));
    ASSERT_TRUE(request.Start(server.url("/f"), &sink));
    ASSERT_TRUE(PumpUntil([&] { return !sink.lengths.empty(); }));
    // At two bytes a second the window cannot reach window_bytes, so the first tick past window_ms
    // fails it.
    ml_clock_advance(limits.window_ms);
    ASSERT_TRUE(PumpUntil([&] { return sink.Ended(); }));
    EXPECT_EQ(sink.fails, (std::vector<int>{0}));
    EXPECT_LT(sink.body.size(), limits.window_bytes);

    // A window that brought its bytes starts the next one: a stop after 5000 bytes fails one
    // whole window after they came.
    server.setFault("/f", Fault::pauseMidBody(5000, std::chrono::hours(1)));
    sink = RecordingSink();
    ASSERT_TRUE(request.Start(server.url("/f"), &sink));
    ASSERT_TRUE(PumpUntil([&] { return sink.body.size() == 5000; }));
    // The two advances come to nearly two windows without a failure, because the window that held
    // the 5000 bytes is replaced by a fresh one when it is checked. The final margin then ends
    // that fresh window.
    ml_clock_advance(limits.window_ms - kMarginMs);
    PumpFor(50);
    ml_clock_advance(limits.window_ms - kMarginMs);
    PumpFor(50);
    EXPECT_TRUE(sink.fails.empty());
    ml_clock_advance(kMarginMs);
    ASSERT_TRUE(PumpUntil([&] { return sink.Ended(); }));
    EXPECT_EQ(sink.fails, (std::vector<int>{0}));
}

TEST_F(DownLoadTest, EmptyBodyCompletesWithItsHeader) {
    server.addFile("/empty", "");
    ASSERT_TRUE(Fetch(server.url("/empty")));
    // Completion comes from the header's Content-Length of 0, with no data call at all.
    EXPECT_TRUE(sink.Completed());
    EXPECT_EQ(sink.body, "");
}

TEST_F(DownLoadTest, StatusOtherThan200Or206FailsOnce) {
    server.addFile("/f", "x");
    server.setFault("/f", Fault::answerStatus(404));
    ASSERT_TRUE(Fetch(server.url("/f")));
    // Pumping after the end shows that no second failure follows.
    PumpFor(100);
    EXPECT_EQ(sink.fails, (std::vector<int>{0}));
    EXPECT_TRUE(sink.body.empty());
    EXPECT_TRUE(request.idle());
    // The request object can be used again.
    server.clearAllFaults();
    sink = RecordingSink();
    ASSERT_TRUE(Fetch(server.url("/f")));
    EXPECT_EQ(sink.body, "x");
}

TEST_F(DownLoadTest, RedirectToAPathRepeatsTheRequestOnTheSameConnection) {
    server.addFile("/new/file.bin", "moved bytes");
    server.addFile("/old", "old body that is skipped");
    server.setFault("/old", Fault::redirect(302, "/new/file.bin"));
    ASSERT_TRUE(Fetch(server.url("/old")));
    EXPECT_EQ(sink.body, "moved bytes");
    auto logged = server.log().all();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].request.path, "/new/file.bin");
    // The path redirect sent its second request on the first connection.
    EXPECT_EQ(logged[0].connection, logged[1].connection);
}

TEST_F(DownLoadTest, RedirectToAnotherHostOpensANewConnection) {
    testhttp::Server other;
    other.addFile("/there", "from the other server");
    server.addFile("/here", "");
    server.setFault("/here", Fault::redirect(301, other.url("/there")));
    ASSERT_TRUE(Fetch(server.url("/here")));
    EXPECT_EQ(sink.body, "from the other server");
    EXPECT_EQ(other.log().size(), 1u);
    // The first stage is the first connection's kConnecting; Open reports the other host's
    // connection again.
    EXPECT_EQ(sink.stages.front(), IDownLoadSink::kConnecting);
}

TEST_F(DownLoadTest, RedirectLoopsEndAfterTenRedirects) {
    server.addFile("/loop", "");
    server.setFault("/loop", Fault::redirect(302, "/loop"));
    ASSERT_TRUE(Fetch(server.url("/loop")));
    EXPECT_EQ(sink.fails, (std::vector<int>{0}));
    // One first request and ten followed redirects; the eleventh Location is refused without a
    // request.
    EXPECT_EQ(server.log().countFor("/loop"), 1 + CDownLoad::kMaxRedirects);
}

TEST_F(DownLoadTest, RedirectTargetsWithControlCharactersFailWithoutARequest) {
    testhttp::Server other;
    other.addFile("/a", "a");
    server.addFile("/r", "");
    // Targets with line breaks, a tab or control bytes, including a full address on the other
    // server, must all fail at RequestPath.
    for (const std::string& location :
         {std::string("/a HTTP/1.1\nX-Injected: yes\n\nGET /smuggled"), std::string("/a\tb"),
          std::string("/a\x01"), std::string("/a\x7f"), other.url("/a\nX-Injected: yes")}) {
        sink = RecordingSink();
        server.log().clear();
        // The connection stays open: a request the client sent would be seen.
        server.setFault("/r", Fault::redirect(302, location));
        ASSERT_TRUE(Fetch(server.url("/r")));
        EXPECT_EQ(sink.fails, (std::vector<int>{0})) << location;
        // Only the first request reaches the server, and the other server sees none.
        EXPECT_EQ(server.log().size(), 1u) << location;
        EXPECT_EQ(other.log().size(), 0u) << location;
    }
}

TEST_F(DownLoadTest, ContentLocationIsNoRedirectTarget) {
    testhttp::Server other;
    other.addFile("/good", "good");
    server.addFile("/r", "");
    // The answer names both fields; Content-Location is ignored and Location is followed.
    server.setFault("/r", Fault::rawAnswer("HTTP/1.1 302 Found\r\nContent-Location: /evil\r\n"
                                           "Location: " +
                                           other.url("/good") + "\r\nContent-Length: 0\r\n\r\n"));
    ASSERT_TRUE(Fetch(server.url("/r")));
    EXPECT_EQ(sink.body, "good");

    sink = RecordingSink();
    // With Content-Location alone there is no Location, so the redirect fails; other.log still
    // holds only the first part's request.
    server.setFault("/r", Fault::rawAnswer("HTTP/1.1 302 Found\r\nContent-Location: " +
                                           other.url("/good") + "\r\n\r\n"));
    ASSERT_TRUE(Fetch(server.url("/r")));
    EXPECT_EQ(sink.fails, (std::vector<int>{0}));
    EXPECT_EQ(other.log().size(), 1u);
}

TEST_F(DownLoadTest, RedirectWithoutLocationFails) {
    server.addFile("/r", "");
    server.setFault("/r", Fault::answerStatus(302));
    ASSERT_TRUE(Fetch(server.url("/r")));
    EXPECT_EQ(sink.fails, (std::vector<int>{0}));
}

TEST_F(DownLoadTest, HeaderLongerThanItsBufferFails) {
    server.addFile("/big", "body");
    // The padding makes the whole head 3000 bytes; the request fails before any body byte reaches
    // the sink.
    server.setFault("/big", Fault::oversizedHeader(3000));
    ASSERT_TRUE(Fetch(server.url("/big")));
    EXPECT_EQ(sink.fails, (std::vector<int>{0}));
    EXPECT_TRUE(sink.body.empty());
}

TEST_F(DownLoadTest, ConnectionClosedBeforeTheBodyEndsFails) {
    server.addFile("/drop", Pattern(50000));
    // The 300 bytes sent before the close reach the sink, and the close then fails the request.
    server.setFault("/drop", Fault::dropAfter(300));
    ASSERT_TRUE(Fetch(server.url("/drop")));
    EXPECT_EQ(sink.fails, (std::vector<int>{0}));
    EXPECT_EQ(sink.body.size(), 300u);

    sink = RecordingSink();
    server.setFault("/drop", Fault::noContentLength());
    ASSERT_TRUE(Fetch(server.url("/drop")));
    EXPECT_FALSE(sink.Completed()) << "a body without a length never completes";
}

TEST_F(DownLoadTest, RefusedConnectionAndBadAddresses) {
    // Binding to port 0 obtains a free port. Closing the socket leaves that port refused, so the
    // connect fails with kFailConnect.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(probe);
    ASSERT_TRUE(Fetch("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x"));
    EXPECT_EQ(sink.fails, (std::vector<int>{1}));

    // A wrong scheme, an unreadable address and port 0 fail inside Start: it returns false, and
    // the sink has already received kFailOther.
    for (const char* bad : {"ftp://127.0.0.1/x", "not an address", "http://127.0.0.1:0/"}) {
        sink = RecordingSink();
        EXPECT_FALSE(request.Start(bad, &sink)) << bad;
        EXPECT_EQ(sink.fails, (std::vector<int>{0})) << bad;
        EXPECT_TRUE(request.idle());
    }
}

TEST_F(DownLoadTest, StartRefusesWhileARequestRuns) {
    server.addFile("/slow", Pattern(1000));
    // The stall keeps the first request running, so the second Start is refused without calling
    // the other sink, and Reset ends the first request without a report.
    server.setFault("/slow", Fault::stall());
    ASSERT_TRUE(request.Start(server.url("/slow"), &sink));
    RecordingSink other;
    EXPECT_FALSE(request.Start(server.url("/slow"), &other));
    EXPECT_TRUE(other.stages.empty() && other.fails.empty());
    request.Reset();
    EXPECT_TRUE(request.idle());
}

}  // namespace
}  // namespace haldor
