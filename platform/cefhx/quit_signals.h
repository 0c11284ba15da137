// SIGINT and SIGTERM as events of the message loop: while they are watched, neither ends the
// process at once; the loop calls the handler on its thread with the signal's number, so the
// program ends through its own clean-up. Any thread may receive the signal.
#pragma once

#include <functional>

#include "platform/shared/expected.h"

namespace cefhx {

class QuitSignals {
public:
    // Starts watching on the calling thread's loop; onSignal runs once per signal received.
    static morvick::Expected<void> watch(std::function<void(int)> onSignal);
    // Gives both signals their default handling back and stops watching.
    static void unwatch();
};

}  // namespace cefhx
