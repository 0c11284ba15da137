#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "platform/msgloop/msgloop.h"
#include "updater/desktop.h"
#include "updater/install_place.h"
#include "updater/line_view.h"
#include "updater/terminal_view.h"
#include "updater/update_dialog.h"

namespace haldor {
namespace {

// A signal that closed the window, and the window it closes.
struct ClosingSignal {
    DialogActions* dialog = nullptr;
    int number = 0;
};

// The system closes the window: a terminal hang-up, an interrupt or a termination request. The
// updater then ends with 128 + the first such signal, as a process ended by it would.
void OnSignal(int fd, unsigned, void* arg) {
    signalfd_siginfo info{};
    if (::read(fd, &info, sizeof info) <= 0) return;
    auto* closing = static_cast<ClosingSignal*>(arg);
    if (closing->number == 0) closing->number = static_cast<int>(info.ssi_signo);
    closing->dialog->OnSystemClose();
}

class EndingDesktop : public SystemDesktop {
public:
    explicit EndingDesktop(TerminalView* terminal) : terminal_(terminal) {}
    void EndNow() override {
        if (terminal_) terminal_->Restore();
        SystemDesktop::EndNow();
    }

private:
    TerminalView* terminal_;
};

// The updater's application: completes a pending replacement of its own executable, then runs
// the dialog until its window closes. The command line is ignored. Ends with 0 on every road the
// flow ends on purpose, 1 when its sockets cannot start, 128 + the signal that closed it.
int CAutoUpdateClientApp() {
    std::signal(SIGPIPE, SIG_IGN);
    if (ml_init() != ML_OK) {
        std::fprintf(stderr, "Windows 套接字初始化失败。 (%s)\n", ml_last_error());
        return 1;
    }
    InstallPlace place = InstallPlace::OfThisProcess();
    CompletePendingSelfUpdate(place);

    std::unique_ptr<UpdateView> view;
    TerminalView* terminal = nullptr;
    if (::isatty(STDIN_FILENO)) {
        auto owned = std::make_unique<TerminalView>(STDIN_FILENO, STDOUT_FILENO);
        terminal = owned.get();
        view = std::move(owned);
    } else {
        view = std::make_unique<LineView>(STDIN_FILENO, STDOUT_FILENO);
    }
    EndingDesktop desktop(terminal);
    auto dialog = std::make_unique<CAutoUpdateClientDlg>(place, view.get(), &desktop);

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    int signal_fd = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    std::uint64_t signal_watch = 0;
    ClosingSignal closing{dialog.get()};
    if (signal_fd >= 0) ml_watch_fd(signal_fd, POLLIN, 0, &OnSignal, &closing, &signal_watch);

    if (dialog->OnInitDialog()) {
        while (!dialog->ended()) ml_run(nullptr);
    }
    if (signal_watch) ml_unwatch_fd(signal_watch);
    if (signal_fd >= 0) ::close(signal_fd);
    dialog.reset();
    view.reset();
    ml_shutdown();
    return closing.number ? 128 + closing.number : 0;
}

}  // namespace
}  // namespace haldor

int main() {
    return haldor::CAutoUpdateClientApp();
}
