/*
 * Carries copy-data calls between processes over Unix seqpacket sockets. Each process listens at
 * its registry path and accepts connections only from its own effective user. Outgoing calls reuse
 * any live connection to the target owner, whichever side opened it. Incoming datagrams are read
 * in batches into a per-connection backlog and handled one by one while the caller's stop
 * predicate is false. Calls go to the CopyDataTarget under a depth limit and are answered with a
 * reply frame; replies complete the matching PendingCall by id. begin_call sends and registers a
 * call, the caller waits for done, and end_call unregisters it.
 */
#include "platform/msgloop/transport.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/msgloop/clock.h"
#include "platform/msgloop/error.h"
#include "platform/msgloop/msgloop.h"
#include "platform/msgloop/wire.h"

namespace msgloop {

namespace {

// One frame's room is a header plus the largest block. A longer datagram is truncated into it, but
// its true length is kept through MSG_TRUNC.
constexpr size_t kBufferSize = sizeof(FrameHeader) + ML_COPYDATA_MAX;
// Frames taken by one read: a reply and the call queued behind it cost one system call.
constexpr unsigned kBatch = 4;
// How long a reply may wait for room on a full socket before it is abandoned.
constexpr int kReplyWaitMs = 1000;

// Fails when the path plus its terminating null would not fit in sun_path.
bool make_address(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// SO_PEERCRED reports the peer's pid and uid; only peers whose uid equals this process's effective
// uid pass.
bool same_user(int fd, ucred* cred) {
    socklen_t len = sizeof *cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &len) == 0 && cred->uid == geteuid();
}

// Returns the milliseconds left before deadline_ms, or 0 once it has passed. The value is capped
// at 2^30 so it fits an int timeout.
int remaining_ms(uint64_t deadline_ms) {
    uint64_t now = Clock::instance().now_ms();
    if (now >= deadline_ms) return 0;
    return static_cast<int>(std::min<uint64_t>(deadline_ms - now, 1u << 30));
}

// Waits until fd is writable or the deadline passes.
bool wait_writable(int fd, int timeout_ms) {
    pollfd p{fd, POLLOUT, 0};
    int r;
    while ((r = poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    return r > 0 && (p.revents & POLLOUT);
}

// Maps a peer's reply status onto the codes a call may report; anything else, such as
// ML_ERR_SYSTEM, becomes ML_ERR_PROTOCOL.
int known_status(int32_t status) {
    switch (status) {
        case ML_OK:
        case ML_ERR_NO_WINDOW:
        case ML_ERR_DEPTH:
        case ML_ERR_PROTOCOL:
        case ML_ERR_TOO_LARGE:
            return status;
        default:
            return ML_ERR_PROTOCOL;
    }
}

}  // namespace

Connection::~Connection() {
    if (fd >= 0) close(fd);
}

Transport::Transport(Registry& registry, CopyDataTarget& target)
    : registry_(registry), target_(target) {}

// Calls still pending are marked done with ML_ERR_HANGUP, so none of them is left waiting on this
// transport.
Transport::~Transport() {
    for (auto& [id, call] : pending_) {
        call->done = true;
        call->status = ML_ERR_HANGUP;
    }
    if (listener_ >= 0) {
        close(listener_);
        unlink(listener_path_.c_str());
    }
}

// Removes the listener's path so other processes stop finding it. The socket keeps its descriptor,
// and the path string is cleared.
void Transport::unpublish() {
    if (!listener_path_.empty()) unlink(listener_path_.c_str());
    listener_path_.clear();
}

int Transport::open() {
    listener_path_ = registry_.listener_path(registry_.self());
    sockaddr_un addr{};
    if (!make_address(listener_path_, &addr)) {
        return fail(ML_ERR_SYSTEM, "the listener path %s is too long", listener_path_.c_str());
    }
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return fail(ML_ERR_SYSTEM, "creating the listener socket failed: %s", std::strerror(errno));
    }
    auto bind_listener = [&] { return bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr); };
    int r = bind_listener();
    if (r != 0 && errno == EADDRINUSE) {
        // Either a loop of this very process listens there, or a dead one left the file.
        int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        bool live =
            probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0) close(probe);
        if (live) {
            close(fd);
            listener_path_.clear();
            return fail(ML_ERR_DUPLICATE,
                        "a second copy of the message loop in process %d: %s is already served",
                        static_cast<int>(getpid()), addr.sun_path);
        }
        // The probe got no answer, so the file was left by a process that is gone: it is removed
        // and the bind is tried once more.
        unlink(listener_path_.c_str());
        r = bind_listener();
    }
    if (r != 0) {
        int saved = errno;
        close(fd);
        listener_path_.clear();
        return fail(ML_ERR_SYSTEM, "binding the listener %s failed: %s", addr.sun_path,
                    std::strerror(saved));
    }
    if (listen(fd, 128) != 0) {
        int saved = errno;
        close(fd);
        return fail(ML_ERR_SYSTEM, "listening on %s failed: %s", listener_path_.c_str(),
                    std::strerror(saved));
    }
    listener_ = fd;
    return ML_OK;
}

// Connections marked dead are left out of the poll; any frames still in their backlog are served
// by drain.
void Transport::add_sources(PollList& list) const {
    list.add(listener_, POLLIN, Source::kListener, 0);
    for (const auto& [id, conn] : connections_) {
        if (!conn->dead) list.add(conn->fd, POLLIN, Source::kConnection, id);
    }
}

// Listener readiness accepts every pending connection. Connection readiness reads one batch, or
// everything up to the end after a hang-up, then handles that connection's backlog until stop
// holds.
void Transport::on_ready(Source source, uint64_t id, short revents,
                         const std::function<bool()>& stop) {
    if (source == Source::kListener) {
        accept_all();
        return;
    }
    auto it = connections_.find(id);
    if (it == connections_.end()) return;
    // The shared_ptr is copied so the connection outlives its erasure from connections_ if
    // handling drops it.
    std::shared_ptr<Connection> conn = it->second;
    read_frames(conn, revents & (POLLHUP | POLLERR | POLLNVAL));
    handle_backlog(conn, stop);
}

// Handles frames left queued by earlier handling that stopped early. Connections are collected
// first because handling may erase entries from connections_.
void Transport::drain(const std::function<bool()>& stop) {
    std::vector<std::shared_ptr<Connection>> waiting;
    for (const auto& [id, conn] : connections_) {
        if (!conn->backlog.empty()) waiting.push_back(conn);
    }
    for (const auto& conn : waiting) {
        if (stop()) return;
        handle_backlog(conn, stop);
    }
}

// Keeps accepting until accept4 fails, which on this nonblocking listener includes running out of
// pending connections.
void Transport::accept_all() {
    for (;;) {
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        ucred cred{};
        if (!same_user(fd, &cred)) {
            close(fd);
            continue;
        }
        auto conn = std::make_shared<Connection>();
        conn->fd = fd;
        conn->id = ++next_conn_id_;
        // Calls to the connecting process may go back on its connection.
        char state = 0;
        // The peer is recorded as pid plus start time when its stat is readable, so connection_to
        // and connected_to can match it later; otherwise peer stays default.
        if (read_process_stat(cred.pid, &conn->peer.start, &state)) {
            conn->peer.pid = cred.pid;
        } else {
            conn->peer = Owner{};
        }
        connections_[conn->id] = conn;
    }
}

void Transport::read_frames(const std::shared_ptr<Connection>& conn, bool hung) {
    if (conn->dead) return;
    // scratch_ holds kBatch frame buffers; it is allocated on first use and reused, with each
    // frame's bytes copied out before the next read.
    if (!scratch_) scratch_ = std::make_unique<char[]>(kBatch * kBufferSize);
    // One batch per readiness; after a hang-up everything still queued is read, then the end.
    bool ended = false;
    while (!ended) {
        iovec iov[kBatch];
        mmsghdr msgs[kBatch];
        std::memset(msgs, 0, sizeof msgs);
        for (unsigned i = 0; i < kBatch; ++i) {
            iov[i] = {scratch_.get() + i * kBufferSize, kBufferSize};
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        // MSG_TRUNC makes msg_len the datagram's full length even beyond kBufferSize, so
        // check_frame can detect oversized frames.
        int n = recvmmsg(conn->fd, msgs, kBatch, MSG_DONTWAIT | MSG_TRUNC, nullptr);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // EAGAIN without a hang-up just means no more datagrams are waiting. Any other error,
            // or EAGAIN after a hang-up, ends the connection.
            ended = errno != EAGAIN || hung;
            if (!ended) return;
        }
        for (int i = 0; i < n && !ended; ++i) {
            size_t length = msgs[i].msg_len;
            // An empty message is the end of the connection.
            ended = length == 0;
            if (ended) break;
            Frame frame;
            frame.length = length;
            const char* bytes = static_cast<const char*>(iov[i].iov_base);
            frame.bytes.assign(bytes, bytes + std::min(length, kBufferSize));
            conn->backlog.push_back(std::move(frame));
            ++backlog_frames_;
        }
        // Without a hang-up only one batch is read per readiness. With a hang-up, reading repeats
        // until the empty end message or an error.
        if (!hung) break;
    }
    if (!ended) return;
    // The empty Frame is appended last as the end marker, so every frame queued before it is
    // handled before drop runs.
    conn->dead = true;
    conn->hung = true;
    conn->backlog.push_back(Frame{});
    ++backlog_frames_;
}

void Transport::handle_backlog(const std::shared_ptr<Connection>& conn,
                               const std::function<bool()>& stop) {
    while (!conn->backlog.empty() && !stop()) {
        // Taken out first: what it dispatches may read further frames of this connection.
        Frame frame = std::move(conn->backlog.front());
        conn->backlog.pop_front();
        --backlog_frames_;
        // This is the end marker from read_frames: dropping the connection fails its pending
        // calls.
        if (frame.length == 0) {
            drop(conn);
            return;
        }
        FrameHeader h{};
        switch (check_frame(frame.bytes.data(), frame.length, ML_COPYDATA_MAX, &h)) {
            // Unreadable frames are skipped silently. Bad-version, malformed and oversized calls
            // get an error reply so their senders stop waiting.
            case FrameCheck::kUnreadable:
                continue;
            case FrameCheck::kBadVersion:
            case FrameCheck::kMalformed:
                if (h.kind == kFrameCall) reply(*conn, h.call_id, ML_ERR_PROTOCOL, 0);
                continue;
            case FrameCheck::kTooLarge:
                if (h.kind == kFrameCall) reply(*conn, h.call_id, ML_ERR_TOO_LARGE, 0);
                continue;
            case FrameCheck::kGood:
                break;
        }
        if (h.kind == kFrameCall) {
            handle_call(conn, h, frame);
        } else if (h.kind == kFrameReply && h.size == 0) {
            handle_reply(conn, h);
        }
    }
}

void Transport::handle_call(const std::shared_ptr<Connection>& conn, const FrameHeader& h,
                            const Frame& frame) {
    // A call from a sender that has gone: nobody waits for its answer.
    if (conn->hung) return;
    // kMaxDepth bounds how deeply incoming calls may nest, since delivering one can lead to a wait
    // that handles further calls.
    if (depth_ >= kMaxDepth) {
        reply(*conn, h.call_id, ML_ERR_DEPTH, 0);
        return;
    }
    ++depth_;
    intptr_t result = 0;
    // The sender's window travels in wparam, and the payload follows the header in the frame's
    // bytes.
    int status =
        target_.deliver_copydata(h.target, static_cast<uint32_t>(h.wparam), h.data,
                                 frame.bytes.data() + sizeof(FrameHeader), h.size, &result);
    --depth_;
    reply(*conn, h.call_id, status, result);
}

void Transport::handle_reply(const std::shared_ptr<Connection>& conn, const FrameHeader& h) {
    auto it = pending_.find(h.call_id);
    // A reply for a call that gave up waiting is late and dropped.
    if (it == pending_.end() || it->second->conn != conn || it->second->done) return;
    it->second->done = true;
    it->second->status = known_status(h.status);
    it->second->result = h.result;
}

// Sends a header-only reply. If the socket is full it waits up to kReplyWaitMs for room and tries
// once more, then gives up silently.
void Transport::reply(Connection& conn, uint64_t call_id, int status, int64_t result) {
    if (conn.dead) return;
    FrameHeader h = make_header(kFrameReply, call_id);
    h.status = status;
    h.result = result;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (send(conn.fd, &h, sizeof h, MSG_DONTWAIT | MSG_NOSIGNAL) == sizeof h) return;
        if (errno != EAGAIN || !wait_writable(conn.fd, kReplyWaitMs)) return;
    }
}

// True when a live connection with that peer exists, whichever side opened it.
bool Transport::connected_to(const Owner& owner) const {
    for (const auto& [id, conn] : connections_) {
        if (conn->peer == owner && !conn->dead) return true;
    }
    return false;
}

// Uncounts the frames still in the backlog and erases the connection; PendingCalls that still hold
// it keep it alive. Its unfinished calls end with ML_ERR_HANGUP.
void Transport::drop(const std::shared_ptr<Connection>& conn) {
    conn->dead = true;
    backlog_frames_ -= conn->backlog.size();
    conn->backlog.clear();
    connections_.erase(conn->id);
    for (auto& [id, call] : pending_) {
        if (call->conn == conn && !call->done) {
            call->done = true;
            call->status = ML_ERR_HANGUP;
        }
    }
}

// Reuses any live connection with the owner. Otherwise it connects to the owner's listener path
// with SO_SNDTIMEO set to the time left, at least 1 ms.
int Transport::connection_to(const Owner& owner, uint64_t deadline_ms,
                             std::shared_ptr<Connection>* out) {
    for (auto& [id, conn] : connections_) {
        if (conn->peer == owner && !conn->dead) {
            *out = conn;
            return ML_OK;
        }
    }
    sockaddr_un addr{};
    std::string path = registry_.listener_path(owner);
    if (!make_address(path, &addr)) {
        return fail(ML_ERR_SYSTEM, "the listener path %s is too long", path.c_str());
    }
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return fail(ML_ERR_SYSTEM, "creating a socket for %s failed: %s", path.c_str(),
                    std::strerror(errno));
    }
    int ms = std::max(remaining_ms(deadline_ms), 1);
    // For example, 2500 ms left gives tv = {2, 500000}.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int r;
    while ((r = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) != 0 &&
           errno == EINTR) {
    }
    if (r != 0) {
        int saved = errno;
        close(fd);
        // A connect that runs into the send timeout fails with EAGAIN or EINPROGRESS and is
        // reported as a timeout; any other error means the window's owner does not listen.
        if (saved == EAGAIN || saved == EINPROGRESS) {
            return fail(ML_ERR_TIMEOUT, "connecting to %s timed out", path.c_str());
        }
        return fail(ML_ERR_NO_WINDOW, "process %s does not listen at %s: %s", owner.text().c_str(),
                    path.c_str(), std::strerror(saved));
    }
    ucred cred{};
    // The listener's peer credentials must also show this process's effective user.
    if (!same_user(fd, &cred)) {
        close(fd);
        return fail(ML_ERR_NO_WINDOW, "the listener %s belongs to another user", path.c_str());
    }
    auto conn = std::make_shared<Connection>();
    conn->fd = fd;
    conn->id = ++next_conn_id_;
    conn->peer = owner;
    connections_[conn->id] = conn;
    *out = conn;
    return ML_OK;
}

int Transport::begin_call(const Owner& owner, uint32_t to, uint32_t from, uint64_t data,
                          const void* ptr, uint32_t size, uint64_t deadline_ms, PendingCall* call) {
    std::shared_ptr<Connection> conn;
    int status = connection_to(owner, deadline_ms, &conn);
    if (status != ML_OK) return status;

    // Call ids come from one counter per transport and key pending_, which is where replies find
    // their call.
    FrameHeader h = make_header(kFrameCall, ++next_call_id_);
    h.target = to;
    h.wparam = from;
    h.data = data;
    h.size = size;
    iovec iov[2] = {{&h, sizeof h}, {const_cast<void*>(ptr), size}};
    msghdr msg{};
    msg.msg_iov = iov;
    // An empty block goes out as a header-only datagram.
    msg.msg_iovlen = size > 0 ? 2 : 1;
    for (;;) {
        if (sendmsg(conn->fd, &msg, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            int ms = remaining_ms(deadline_ms);
            // On EAGAIN it waits for room until the deadline and retries; once the deadline has
            // passed, the call times out.
            if (ms > 0 && wait_writable(conn->fd, ms)) continue;
            return fail(ML_ERR_TIMEOUT, "sending copy-data to window %u timed out", to);
        }
        int saved = errno;
        // Replies still queued on the connection are read before its end fails their calls.
        read_frames(conn, true);
        // A send error is reported as the window being gone when its owner has ended, and
        // otherwise as a hang-up.
        if (!owner.alive()) {
            return fail(ML_ERR_NO_WINDOW, "the owner %s of window %u has ended",
                        owner.text().c_str(), to);
        }
        return fail(ML_ERR_HANGUP, "sending copy-data to window %u failed: %s", to,
                    std::strerror(saved));
    }
    // The call is registered only after the frame was sent. pending_ keeps the pointer, so
    // end_call must run before the PendingCall is destroyed.
    call->id = h.call_id;
    call->conn = conn;
    call->done = false;
    pending_[call->id] = call;
    return ML_OK;
}

// Unregisters the call so a late reply is dropped, and releases the call's hold on its connection.
void Transport::end_call(PendingCall* call) {
    pending_.erase(call->id);
    call->conn.reset();
}

}  // namespace msgloop
