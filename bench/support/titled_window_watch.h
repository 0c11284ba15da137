// When the X server first showed a window with a given title: a client the window manager had
// put in the normal state (WM_STATE) while it carried the title (_NET_WM_NAME), in the server's
// own times, so that a busy machine does not lengthen them on their way to this program.
#pragma once

#include <map>
#include <string>

#include "platform/cefhx/test_x_clients.h"

namespace bench {

class TitledWindowWatch {
public:
    struct Shown {
        unsigned long window = 0;
        unsigned long time = 0;  // server time in ms
    };

    // Follows every top-level window made from now on, on the display of $DISPLAY. Throws
    // std::runtime_error when the display cannot be opened.
    TitledWindowWatch();
    ~TitledWindowWatch();
    TitledWindowWatch(const TitledWindowWatch&) = delete;
    TitledWindowWatch& operator=(const TitledWindowWatch&) = delete;

    // The server's time now (one round trip), in ms.
    unsigned long now();
    // Waits until a window made since this watch began is on screen titled `title`, and answers
    // it with the server time from which it was both; one that is no longer viewable when looked
    // at (taken off the screen again at once) does not count. Throws std::runtime_error naming
    // the title when none came within guardMs.
    Shown waitShown(const std::string& title, int guardMs);

private:
    struct Client {
        bool normal = false;
        unsigned long normalSince = 0;
        std::string title;
        unsigned long titledSince = 0;
        bool timePending = false;  // found so when it was first looked at: the next tick's time
    };
    // Handles one event; answers the time of a tick of `tickAtom` (0 for other events).
    unsigned long handle(void* event, unsigned long tickAtom);
    void tick(unsigned long atom);
    void follow(unsigned long window);
    bool normal(unsigned long window);

    cefhx::testing::XClients x_{"the window watch"};
    unsigned long clock_ = 0;  // a window of our own whose property changes tell the time
    unsigned long nowAtom_ = 0;
    unsigned long followedAtom_ = 0;
    std::map<unsigned long, Client> clients_;
};

}  // namespace bench
