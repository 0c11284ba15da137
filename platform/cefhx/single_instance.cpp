/*
 * Lets one copy of the program run per name and user. The first copy takes an exclusive flock on a
 * file in a private per-user folder, listens on a Unix socket beside it, and the loop calls
 * onNewApp whenever a peer of the same uid sends exactly "newapp" and closes. A later copy finds
 * the lock held, connects, checks that the listener belongs to this user, announces itself and is
 * told not to run. Every setup failure lets the caller run as the first copy. release undoes the
 * setup in order: peers, watch, socket, lock file name and finally the lock itself.
 */
#include "platform/cefhx/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/msgloop/msgloop.h"

namespace cefhx {
namespace {

// The exact bytes a later copy sends; a peer whose bytes differ in any way triggers nothing.
constexpr std::string_view kAnnouncement = "newapp";

uint64_t fnv1a(std::string_view text) {
    // Each byte is xored in and then multiplied, wrapping at 64 bits, so a name of any length
    // gives a fixed-size number for the socket name.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool addressOf(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // The path plus its terminating nul must fit, so a path exactly as long as sun_path is
    // refused.
    if (path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

void trace(std::string_view name, const std::string& what) {
    std::fprintf(stderr, "cefhx: single instance \"%.*s\": %s\n", static_cast<int>(name.size()),
                 name.data(), what.c_str());
}

// Yes: announced. NotReached: connecting or sending failed. Stranger: the listener's credentials
// could not be read or belong to another uid.
enum class Told { Yes, NotReached, Stranger };

// What came of an announcement, and why it was not told when it was not.
struct Announcement {
    Told told = Told::NotReached;
    std::string why;
};

// Tells the copy listening at `addr` that another one started, once it is known to run as this
// user.
Announcement announce(const sockaddr_un& addr) {
    const int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (peer < 0) return {Told::NotReached, std::string("socket: ") + std::strerror(errno)};
    Announcement out;
    if (connect(peer, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        out.why = std::string("connecting to the running copy: ") + std::strerror(errno);
    } else {
        ucred cred{};
        socklen_t len = sizeof cred;
        // If the credentials cannot be read, the listener counts as a stranger, and the message
        // then shows the zero-initialised uid.
        if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
            out = {Told::Stranger,
                   "the socket's holder is not this user (uid " + std::to_string(cred.uid) + ")"};
        } else if (send(peer, kAnnouncement.data(), kAnnouncement.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(kAnnouncement.size())) {
            out.told = Told::Yes;
        } else {
            out.why = std::string("sending the announcement: ") + std::strerror(errno);
        }
    }
    close(peer);
    return out;
}

}  // namespace

SingleInstance::~SingleInstance() {
    release();
}

morvick::Expected<std::string> SingleInstance::privateFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is used only when it is an absolute path; otherwise a folder under /tmp
    // named with the uid.
    const std::string dir = runtime && runtime[0] == '/'
                                ? std::string(runtime) + "/morvick"
                                : "/tmp/morvick-" + std::to_string(getuid());
    // A folder that already exists is accepted here, and lstat then checks that it is a real
    // directory, not a link, owned by this user, with mode exactly 0700.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return morvick::fail("creating " + dir + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 0777) != 0700) {
        return morvick::fail(dir + " is not a directory of user " + std::to_string(getuid()) +
                             " with mode 0700");
    }
    return dir;
}

std::string SingleInstance::socketName(std::string_view name) {
    char text[48];
    // "instance-" followed by 16 zero-padded hex digits, 25 characters plus the nul, well within
    // the buffer.
    std::snprintf(text, sizeof text, "instance-%016llx",
                  static_cast<unsigned long long>(fnv1a(name)));
    return text;
}

// True means run as the first copy, and that includes every setup failure; false only when another
// copy holds the lock and was either told or could not be reached.
bool SingleInstance::claim(std::string_view name, std::function<void()> onNewApp) {
    release();
    const morvick::Expected<std::string> folder = privateFolder();
    if (!folder) {
        trace(name, folder.error() + "; running without the single-instance check");
        return true;
    }
    const std::string base = *folder + "/" + socketName(name);
    sockaddr_un addr;
    if (!addressOf(base, &addr)) {
        trace(name, "the socket path " + base + " is too long; running without the check");
        return true;
    }
    const std::string lockPath = base + ".lock";
    const LockResult locked = lockFile(lockPath);
    if (locked == LockResult::Failed) {
        trace(name, "locking " + lockPath + ": " + std::strerror(errno));
        return true;
    }
    if (locked == LockResult::Held) {
        // A copy holds the lock in this user's private folder. Its socket is checked before
        // deferring: a holder of another user is not deferred to.
        const Announcement announced = announce(addr);
        switch (announced.told) {
            case Told::Yes:
                return false;
            case Told::NotReached:
                trace(name, announced.why + "; the running copy was not told");
                // The lock shows that a copy of this user is running, so this copy still stands
                // down even though the running copy heard nothing.
                return false;
            case Told::Stranger:
                trace(name, announced.why + "; running as the first copy");
                return true;
        }
        return true;
    }
    // Set only once the lock is taken, so release removes only a lock file this copy owns.
    lockPath_ = lockPath;
    // The lock is ours: a socket file left over from a copy that ended is stale.
    unlink(base.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        trace(name, "listening on " + base + ": " + std::strerror(errno));
        if (fd >= 0) close(fd);
        return true;
    }
    listenFd_ = fd;
    socketPath_ = base;
    onNewApp_ = std::move(onNewApp);
    // A lambda without captures converts to the loop's function pointer; `this` is the user data,
    // so the object must stay at its address while it is watched.
    auto ready = [](int, unsigned, void* self) {
        static_cast<SingleInstance*>(self)->onConnection();
    };
    if (ml_watch_fd(fd, POLLIN, 0, ready, this, &watchId_) != ML_OK) {
        trace(name, std::string("cannot watch the socket: ") + ml_last_error());
    }
    return true;
}

void SingleInstance::release() {
    while (!peers_.empty()) dropPeer(peers_.begin());
    if (watchId_) ml_unwatch_fd(watchId_);
    watchId_ = 0;
    if (listenFd_ >= 0) {
        close(listenFd_);
        // The socket file is removed only when this copy bound it.
        unlink(socketPath_.c_str());
    }
    listenFd_ = -1;
    socketPath_.clear();
    // The lock file goes while it is still locked: a copy that opened it meanwhile finds, once
    // it holds the lock, that the name leads elsewhere, and locks the file there instead.
    if (!lockPath_.empty()) unlink(lockPath_.c_str());
    lockPath_.clear();
    if (lockFd_ >= 0) close(lockFd_);
    lockFd_ = -1;
}

SingleInstance::LockResult SingleInstance::lockFile(const std::string& path) {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        // O_NOFOLLOW refuses a symbolic link placed at the lock's path.
        lockFd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd_ < 0) return LockResult::Failed;
        if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(lockFd_);
            lockFd_ = -1;
            errno = error;
            // errno is restored after close so that claim's trace shows the error from flock.
            return error == EWOULDBLOCK ? LockResult::Held : LockResult::Failed;
        }
        // Ours only while the name still leads to the locked file: a copy that ended may have
        // removed it after this one opened it.
        struct stat opened {
        }, named{};
        // Device and inode must both match for the named file to be the locked one.
        if (fstat(lockFd_, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            return LockResult::Taken;
        }
        close(lockFd_);
        lockFd_ = -1;
    }
    // After kLockAttempts files were replaced under it, the failure is reported as EAGAIN.
    errno = EAGAIN;
    return LockResult::Failed;
}

void SingleInstance::onConnection() {
    for (;;) {
        // Connections are accepted until accept4 fails, which on this non-blocking socket ends the
        // loop once none are pending.
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        ucred cred{};
        socklen_t len = sizeof cred;
        // Connections from other users are closed unread.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
            close(fd);
            continue;
        }
        // At kMaxPending peers the oldest is dropped to make room for the new one.
        if (peers_.size() >= kMaxPending) dropPeer(peers_.begin());
        // A std::list keeps each Peer at a fixed address while others are erased, which matters
        // because its address is the watch's user data.
        Peer& peer = peers_.emplace_back();
        peer.self = this;
        peer.fd = fd;
        auto readable = [](int, unsigned, void* arg) {
            Peer* p = static_cast<Peer*>(arg);
            p->self->onPeerReadable(*p);
        };
        if (ml_watch_fd(fd, POLLIN, 0, readable, &peer, &peer.watchId) != ML_OK) {
            dropPeer(std::prev(peers_.end()));
        }
    }
}

void SingleInstance::onPeerReadable(Peer& peer) {
    auto it = peers_.begin();
    while (it != peers_.end() && &*it != &peer) ++it;
    if (it == peers_.end()) return;
    char text[16];
    for (;;) {
        const ssize_t n = recv(peer.fd, text, sizeof text, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n > 0) {
            peer.received.append(text, static_cast<size_t>(n));
            // Reading continues while at most 6 bytes have arrived: "newapp" is judged once the
            // peer closes, and a 7th byte ends the wait with a mismatch.
            if (peer.received.size() <= kAnnouncement.size()) continue;
        }
        // The peer closed, failed or sent more than an announcement: judge what came.
        const bool announced = peer.received == kAnnouncement;
        // The peer is dropped before the callback, since the callback may call release and clear
        // peers_; `announced` was computed first because `peer` is gone after the drop.
        dropPeer(it);
        if (announced && onNewApp_) onNewApp_();
        return;
    }
}

void SingleInstance::dropPeer(std::list<Peer>::iterator it) {
    // The watch is removed before close so the loop never watches a closed descriptor.
    if (it->watchId) ml_unwatch_fd(it->watchId);
    close(it->fd);
    peers_.erase(it);
}

}  // namespace cefhx
