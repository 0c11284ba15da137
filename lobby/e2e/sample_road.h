// Test support: the road scripts/run-sample plays, as the tests take it from the build and from
// the Debian package: the sample update and download servers on loopback, the short tour that
// quits once the lobby shows the update, and one run from the updater's start to the end of the
// lobby program it starts.
#pragma once

#include <filesystem>
#include <string>

#include "lobby/e2e/test_install.h"
#include "tools/testhttp/server.h"

namespace e2e {

// Chromium's start, the update and the download under a loaded machine; a guard, not a speed
// check.
inline constexpr int kRoadGuardMs = 240000;

// Serves the sample update server tree on `updates` and the sample download server tree on
// `downloads`, both from the examples folder. One game file comes slowly, so that the page
// shows the download running (the engine joins the server address and a path with a double
// "/": both are paced).
void serveSampleServers(const std::filesystem::path& examples, testhttp::Server& updates,
                        testhttp::Server& downloads);

// Writes the tour that waits until the lobby shows the updated release and quits; answers its
// path.
std::string writeQuitTour(const TestInstall& install);

// Starts `program` (the updater, or what starts it) playing the tour, and waits for the updater
// and then for the lobby program it leaves running; expects both to end with 0 and the tour to
// be done without a failure. Answers the run's output.
std::string playRoad(const TestInstall& install, const std::string& name,
                     const std::string& program, const std::string& tourFile);

// Expects the downloaded sample game program to have had the server's answer through the page
// and to have ended normally when its room was left.
void expectGamePlayed(const TestInstall& install);

}  // namespace e2e
