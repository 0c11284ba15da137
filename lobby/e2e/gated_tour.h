// Test support: a tour for the real browser host, played headed, that stops at named gates while
// the test looks at the screen. At a stop the tour's page asks for the gate's file until the test
// writes "go" into it; the test learns that the tour waits there from the tour's log.
#pragma once

#include <sstream>
#include <string>

#include "lobby/e2e/program_run.h"
#include "lobby/e2e/test_install.h"

namespace e2e {

class GatedTour {
public:
    explicit GatedTour(const TestInstall& install) : install_(install) {}

    // Adds a tour line and answers its number.
    int line(const std::string& text);
    // A stop: the tour waits in the page `window` until the test opens the gate `name`, running
    // the script `meanwhile` in the page at each look. Answers the line whose "done" means that
    // the tour waits there.
    int stop(const std::string& window, const std::string& name, const std::string& meanwhile = "");
    // Opens the gate: the tour goes on.
    void go(const std::string& name) const;

    // Writes the tour as the installation's file `name` and has the run play it headed on the X
    // display `display` (see ProgramRun::playTour), each step guarded for four minutes.
    void play(ProgramRun& run, const std::string& name, const std::string& display) const;
    // The tour's log so far.
    std::string log() const;
    // Waits until the log has the line's "done"; false when the tour failed or ended first, or
    // did not get there within four minutes.
    bool reached(int lineNumber) const;

private:
    const TestInstall& install_;
    std::ostringstream text_;
    int lines_ = 0;
};

}  // namespace e2e
