/*
 * Turns SIGINT and SIGTERM into message-loop events through a pipe. The handler only writes the
 * signal's number as one byte to the non-blocking write end, and the loop, watching the read end,
 * calls the stored callback once per byte on its own thread. The pipe ends, the watch and the
 * callback are globals shared by watch and unwatch; watch calls unwatch first, so watching again
 * replaces the earlier setup.
 */
#include "platform/cefhx/quit_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/msgloop/msgloop.h"

namespace cefhx {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// The pipe's ends: the handler writes the signal's number, the loop reads it.
int g_readEnd = -1;
volatile sig_atomic_t g_writeEnd = -1;
uint64_t g_watch = 0;
std::function<void(int)> g_onSignal;

void onSignalReceived(int number) {
    // write may change errno, and restoring it keeps the interrupted code's errno intact.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_writeEnd >= 0) {
        [[maybe_unused]] const ssize_t n = write(g_writeEnd, &byte, 1);
    }
    errno = saved;
}

void onReadable(int fd, unsigned, void*) {
    // Up to 16 signals are taken per read, each byte being one signal's number.
    unsigned char numbers[16];
    const ssize_t n = read(fd, numbers, sizeof numbers);
    for (ssize_t i = 0; i < n; ++i) {
        if (g_onSignal) g_onSignal(numbers[i]);
    }
}

}  // namespace

morvick::Expected<void> QuitSignals::watch(std::function<void(int)> onSignal) {
    unwatch();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return morvick::fail(std::string("a pipe for the quit signals: ") + std::strerror(errno));
    }
    if (ml_watch_fd(ends[0], POLLIN, 0, &onReadable, nullptr, &g_watch) != ML_OK) {
        close(ends[0]);
        close(ends[1]);
        return morvick::fail(std::string("watching the quit signals: ") + ml_last_error());
    }
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    g_onSignal = std::move(onSignal);
    struct sigaction action {};
    action.sa_handler = &onSignalReceived;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Handlers are installed last, once the pipe, the watch and the callback are all in place.
    for (int number : kSignals) sigaction(number, &action, nullptr);
    return {};
}

void QuitSignals::unwatch() {
    if (g_readEnd < 0) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals) sigaction(number, &action, nullptr);
    ml_unwatch_fd(g_watch);
    g_watch = 0;
    // The write end is marked gone before it is closed, so a handler that still runs finds it at
    // -1 rather than writing to a closed descriptor number.
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    close(writeEnd);
    close(g_readEnd);
    g_readEnd = -1;
    g_onSignal = nullptr;
}

}  // namespace cefhx
