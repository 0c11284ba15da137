/*
 * Builds a tour script one line at a time and counts its lines. stop appends a wait whose page
 * script reads a gate file synchronously. play writes the script into the installation and has the
 * run play it. The test then polls the tour log with reached and opens each gate with go.
 */
#include "lobby/e2e/gated_tour.h"

#include <chrono>
#include <thread>

namespace e2e {

int GatedTour::line(const std::string& text) {
    text_ << text << "\n";
    // Lines are numbered from 1, in the order they were added.
    return ++lines_;
}

int GatedTour::stop(const std::string& window, const std::string& name,
                    const std::string& meanwhile) {
    const int before = lines_;
    // meanwhile runs before each read. The wait only passes when the file reads exactly go; a
    // failed read counts as not yet.
    line("wait " + window + " (() => { " + meanwhile +
         " const r = new XMLHttpRequest(); try { r.open('GET', " + "'file://" +
         install_.path("gates/" + name) + "', false); r.send(); " +
         "return r.responseText === 'go'; } catch (e) { return false; } })()");
    return before;
}

void GatedTour::go(const std::string& name) const {
    install_.writeFile("gates/" + name, "go");
}

void GatedTour::play(ProgramRun& run, const std::string& name, const std::string& display) const {
    install_.writeFile(name, text_.str());
    run.playTour(install_.path(name));
    run.showOn(display);
    // 240000 ms is the four-minute guard for each step.
    run.setEnv("CEFHX_TOUR_STEP_TIMEOUT_MS", "240000");
}

std::string GatedTour::log() const {
    return install_.readFile("tour.log");
}

bool GatedTour::reached(int lineNumber) const {
    const std::string done = "tour step " + std::to_string(lineNumber) + " done";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    // The log is polled every 50 ms. A FAIL or tour done anywhere in the log ends the wait early
    // with false.
    for (;;) {
        const std::string text = log();
        if (text.find(done) != std::string::npos) return true;
        if (text.find("FAIL") != std::string::npos || text.find("tour done") != std::string::npos ||
            std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace e2e
