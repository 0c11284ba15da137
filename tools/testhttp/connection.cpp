/*
 * Serves one client socket of the test HTTP server: serve loops reading a request head, parsing
 * it, skipping any body, logging the request while a response plan is chosen with any matching
 * fault, and answering it. buffer_ holds every byte read past the current head, so a following
 * request is taken from it before the socket is read again. answer sends the head, whole or in
 * slices, and sendBody sends the body from a resource or a string while playing out the planned
 * fault. Every wait and send takes the stop signal, so a stopping server ends the connection at
 * its next wait.
 */
#include "tools/testhttp/connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "tools/testhttp/receive.h"

namespace testhttp {

namespace {

// A head must end within 64 KiB; bodies go out in 64 KiB pieces, and a slow body sends one piece
// every 100 ms.
constexpr size_t kMaxHead = 64 * 1024;
constexpr uint64_t kPiece = 64 * 1024;
constexpr auto kSlowTick = std::chrono::milliseconds(100);

// Reads what is there into `out`; false when the peer closed, failed, or the server stopped.
bool readSome(int fd, std::string& out, const StopSignal& stop) {
    // A WouldBlock read waits for the socket to become readable and tries again; only read bytes
    // count as success.
    for (;;) {
        const Received received = receiveSome(fd, out);
        if (received != Received::WouldBlock) return received == Received::Bytes;
        if (waitForSocket(fd, POLLIN, stop) != WaitResult::Ready) return false;
    }
}

}  // namespace

// The connection owns the socket, and the destructor closes it.
Connection::Connection(int fd, int id, ServerParts parts) : fd_(fd), id_(id), parts_(parts) {}

Connection::~Connection() {
    ::close(fd_);
}

Connection::Read Connection::readHead(std::string& head) {
    for (;;) {
        // Takes a head ended by CRLF CRLF or by bare LF LF, whichever comes first: "GET /
        // HTTP/1.1\n\n" ends at the LF pair and skips 2 bytes.
        size_t end = buffer_.find("\r\n\r\n");
        size_t skip = 4;
        size_t lf = buffer_.find("\n\n");
        if (lf != std::string::npos && (end == std::string::npos || lf < end)) {
            end = lf;
            skip = 2;
        }
        // The ending must start within the first 64 KiB; anything after it stays in buffer_ for
        // the body or the next request.
        if (end != std::string::npos && end <= kMaxHead) {
            head = buffer_.substr(0, end);
            buffer_.erase(0, end + skip);
            // Blank lines before a request line are tolerated.
            size_t start = head.find_first_not_of("\r\n");
            head.erase(0, start == std::string::npos ? head.size() : start);
            // A head made only of line breaks is dropped and the search goes on with what follows.
            if (!head.empty()) return Read::Complete;
            continue;
        }
        // No ending found and over 64 KiB buffered means the head is too large, which serve
        // answers with 431.
        if (buffer_.size() > kMaxHead) return Read::TooLarge;
        if (!readSome(fd_, buffer_, parts_.stop)) return Read::Closed;
    }
}

// Consumes length bytes, first from buffer_ and then from the socket: with 10 to skip and 4
// buffered, those 4 go and 6 more are read; bytes past the body stay buffered.
bool Connection::discardBody(uint64_t length) {
    while (buffer_.size() < length) {
        length -= buffer_.size();
        buffer_.clear();
        if (!readSome(fd_, buffer_, parts_.stop)) return false;
    }
    buffer_.erase(0, length);
    return true;
}

// Reads and throws away everything until the peer closes or the server stops, so the client gets
// no answer at all.
void Connection::waitForPeerToClose() {
    std::string sink;
    while (readSome(fd_, sink, parts_.stop)) sink.clear();
}

// Returns true only when the whole body went out, so a dropped or endless body ends the
// connection.
bool Connection::sendBody(const ResponsePlan& plan) {
    uint64_t total = plan.bodyLength();
    uint64_t limit = total;
    const Fault* fault = plan.fault ? &*plan.fault : nullptr;
    // DropAfter stops after the fault's byte count, or at the full body if that is shorter.
    if (fault && fault->kind == FaultKind::DropAfter) limit = std::min(total, fault->bytes);
    // An endless body sends filler until a send fails or the server stops, and never counts as
    // complete.
    if (fault && fault->kind == FaultKind::EndlessBody) {
        const std::string filler(kPiece, 'e');
        while (sendAll(fd_, filler, parts_.stop)) {
        }
        return false;
    }
    uint64_t piece = kPiece;
    auto tick = kSlowTick;
    if (fault && fault->kind == FaultKind::SlowBody) {
        // The fault's byte count is a rate per second: 5000 gives 500 bytes each 100 ms tick,
        // while 3 gives 1 byte each 333 ms tick.
        piece = std::max<uint64_t>(1, fault->bytes * kSlowTick.count() / 1000);
        // Below one byte per tick, one byte goes out every 1/rate seconds.
        if (fault->bytes * kSlowTick.count() < 1000)
            tick = std::chrono::milliseconds(1000 / fault->bytes);
    }
    bool paused = false;
    // Each sleep runs to a deadline moved one tick per piece, so the time spent sending does not
    // slow the rate.
    auto next = std::chrono::steady_clock::now();

    uint64_t sent = 0;
    while (sent < limit) {
        uint64_t n = std::min(piece, limit - sent);
        // Before the pause, a piece is cut short so it ends exactly at the fault's byte count:
        // with 100 bytes and 64 KiB pieces, 100 go out, then the pause, then the rest.
        if (fault && fault->kind == FaultKind::PauseMidBody && !paused)
            n = std::min(n, fault->bytes - std::min(fault->bytes, sent));
        if (n > 0) {
            std::string bytes = plan.resource ? plan.resource->read(plan.span.offset + sent, n)
                                              : plan.body.substr(sent, n);
            if (bytes.empty()) return false;  // the file shrank under us
            if (!sendAll(fd_, bytes, parts_.stop)) return false;
            sent += bytes.size();
        }
        // The pause happens once; after it pieces go out at their full size.
        if (fault && fault->kind == FaultKind::PauseMidBody && !paused && sent >= fault->bytes) {
            paused = true;
            if (!sleepUnlessStopped(parts_.stop, fault->pause)) return false;
        }
        // No wait after the last piece.
        if (fault && fault->kind == FaultKind::SlowBody && sent < limit) {
            next += tick;
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                next - std::chrono::steady_clock::now());
            if (!sleepUnlessStopped(parts_.stop, wait)) return false;
        }
    }
    return sent == total;
}

bool Connection::answer(const ResponsePlan& plan) {
    // Status 0 means no reply: the connection stays open until the peer gives up.
    if (plan.status == 0) {
        waitForPeerToClose();
        return false;
    }
    if (plan.fault && plan.fault->kind == FaultKind::PauseBeforeHeaders &&
        !sleepUnlessStopped(parts_.stop, plan.fault->pause))
        return false;
    // The head goes out in slices of the fault's byte count with a pause between them: a 30-byte
    // head with 10 gives three sends and two pauses.
    if (plan.fault && plan.fault->kind == FaultKind::SplitHeader) {
        for (size_t at = 0; at < plan.head.size(); at += plan.fault->bytes) {
            if (at > 0 && !sleepUnlessStopped(parts_.stop, plan.fault->pause)) return false;
            if (!sendAll(fd_, std::string_view(plan.head).substr(at, plan.fault->bytes),
                         parts_.stop))
                return false;
        }
    } else if (!sendAll(fd_, plan.head, parts_.stop)) {
        return false;
    }
    if (plan.sendBody && !sendBody(plan)) return false;
    // True lets serve read the next request on the same connection.
    return !plan.closeAfter;
}

void Connection::serve() {
    for (;;) {
        std::string head;
        Read read = readHead(head);
        if (read == Read::Closed) return;
        // The too-large head is never parsed, so an error reply is sent and the connection closed.
        if (read == Read::TooLarge) {
            ResponsePlan plan = planError(431, false);
            sendAll(fd_, plan.head + plan.body, parts_.stop);
            return;
        }

        Request req;
        try {
            req = parseRequestHead(head);
        } catch (const BadRequest& e) {
            ResponsePlan plan = planError(e.status(), false);
            sendAll(fd_, plan.head + plan.body, parts_.stop);
            return;
        }
        // A body without a known length cannot be skipped, so the next request could not be found;
        // the request gets 501 and the connection closes.
        if (req.headers.has("Transfer-Encoding")) {
            ResponsePlan plan = planError(501, req.method == "HEAD");
            answer(plan);
            return;
        }
        // A missing Content-Length means no body; one that is not all digits gets 400.
        uint64_t bodyLength = 0;
        if (auto cl = req.headers.get("Content-Length")) {
            auto [end, ec] = std::from_chars(cl->data(), cl->data() + cl->size(), bodyLength);
            if (ec != std::errc() || end != cl->data() + cl->size()) {
                answer(planError(400, req.method == "HEAD"));
                return;
            }
        }
        // The body must be skipped before the next head is looked for in buffer_.
        if (!discardBody(bodyLength)) return;

        ResponsePlan plan;
        // plan is filled inside the callback, where the fault is matched on the request and the
        // number it is given; the status and fault description go back for the log.
        parts_.log.record(std::move(req), id_,
                          [&](const Request& r, int number) -> RequestLog::Outcome {
                              std::optional<Fault> fault = parts_.faults.match(r, number);
                              plan = planResponse(r, fault, parts_.store);
                              return {plan.status, plan.fault ? plan.fault->describe() : ""};
                          });
        if (!answer(plan)) return;
    }
}

}  // namespace testhttp
