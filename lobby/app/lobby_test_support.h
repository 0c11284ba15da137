#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "lobby/app/application.h"
#include "lobby/app/game_windows.h"
#include "lobby/bindings/fake_host.h"

namespace lobby::testing {

// Makes every part of the application object anew, as the program starts with it, keeping only
// the game-window registry that its library installed when it was loaded. No thread of the
// application may run meanwhile. The views onto the parts (the statics of Main, Config and the
// windows, in C++ and by name) go on naming the new parts, which sit where the old ones were.
inline void resetApplication() {
    Application& application = Application::instance();
    std::unique_ptr<GameWindows> registry = std::move(application.windows.games);
    std::destroy_at(&application);
    std::construct_at(&application);
    application.windows.games = std::move(registry);
}

// The base of every lobby test that touches the lobby's state. Each case starts from the state
// the program starts with, whatever the case before it left: the application object made anew,
// then the recording host in place of the native libraries, whose making sets every static of
// the binding classes to its starting value (and its end does so again).
class LobbyTest : public ::testing::Test {
private:
    struct FreshApplication {
        FreshApplication() { resetApplication(); }
    };
    FreshApplication fresh_;

protected:
    bindings::FakeHost host;
};

}  // namespace lobby::testing
