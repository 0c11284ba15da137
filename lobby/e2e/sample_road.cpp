/*
 * Helpers for tests that walk the sample road. They serve the sample server trees, write the quit
 * tour, run the updater until the lobby it starts has ended, and check the game's log. playRoad
 * calls adoptOrphans before starting, so the lobby program the updater leaves behind becomes this
 * process's child and its exit code can be read.
 */
#include "lobby/e2e/sample_road.h"

#include <gtest/gtest.h>

#include "lobby/e2e/program_run.h"

namespace e2e {

void serveSampleServers(const std::filesystem::path& examples, testhttp::Server& updates,
                        testhttp::Server& downloads) {
    const std::string paced = "/1_0_0/minigame/data/tiles.dat";
    updates.serveFolder("/", examples / "update-server");
    downloads.serveFolder("/", examples / "download-server");
    // Paces both the single-slash path and its double-slash form, so the slow body is served
    // whichever way the path is joined.
    for (const std::string& path : {paced, "/" + paced}) {
        downloads.setFault(path, testhttp::Fault::slowBody(4096));
    }
}

std::string writeQuitTour(const TestInstall& install) {
    install.writeFile("quit-tour.txt",
                      "wait lobby.html document.getElementById('release').textContent"
                      ".startsWith('Client version 2')\n"
                      "click lobby.html #quit\n");
    return install.path("quit-tour.txt");
}

std::string playRoad(const TestInstall& install, const std::string& name,
                     const std::string& program, const std::string& tourFile) {
    // Must come before start(), or the lobby program would be re-parented elsewhere and
    // waitForLeftProgram would not find it.
    adoptOrphans();
    ProgramRun run(install, name, "unused");
    run.setProgram(program);
    run.playTour(tourFile);
    // Removes an older tour log so the checks below see only this run's lines.
    std::filesystem::remove(install.path("tour.log"));
    run.start();
    const int updaterCode = run.wait(kRoadGuardMs);
    // When the updater failed, the lobby is not waited for and -2 makes its expectation fail too.
    const int lobbyCode =
        updaterCode == 0 ? run.waitForLeftProgram("MorvickNew", kRoadGuardMs) : -2;
    const std::string tour = install.readFile("tour.log");
    const std::string story = "tour:\n" + tour + "output:\n" + run.output();
    EXPECT_EQ(updaterCode, 0) << story;
    EXPECT_EQ(lobbyCode, 0) << story;
    // The newline in "\ntour done" requires the text to start a line after the first one.
    EXPECT_NE(tour.find("\ntour done"), std::string::npos) << story;
    EXPECT_EQ(tour.find("FAIL"), std::string::npos) << story;
    return run.output();
}

void expectGamePlayed(const TestInstall& install) {
    const std::string game = install.readFile("games/minigame.log");
    EXPECT_NE(game.find("welcome, minigame"), std::string::npos) << game;
    EXPECT_NE(game.find("end code=0"), std::string::npos) << game;
}

}  // namespace e2e
