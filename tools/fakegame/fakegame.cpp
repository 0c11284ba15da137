// fakegame: stands in for a game program started by a plug-in.
//
//   fakegame [--prefix=516|4] [--log=FILE] [--script=FILE | --do=STEPS] /RoomType:N /Transmittal:H
//
// Without a script it links and then waits for the quit request. The steps are described in
// tools/fakegame/script.h; --do takes them separated by ";". The log (standard error by default)
// gets one block of lines for every message received.

#include "tools/fakegame/game.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// What the command line asks for.
struct Arguments {
    // Filled as the arguments are read; main checks the prefix and puts in the default step only
    // after all of them.
    fakegame::Options options;
    std::string logPath;
    // Set once --script or --do has given steps; while false, main replaces the steps with one
    // default step.
    bool scripted = false;
};

// Parses all of text as a base-10 number; a copy is made because strtoll needs a terminated
// string, and "12x" fails because end stops at 'x'.
morvick::Expected<int64_t> ParseNumber(std::string_view text, const char* what) {
    const std::string copy(text);
    char* end = nullptr;
    // strtoll only sets errno on overflow, so it must be cleared first for the ERANGE test to mean
    // anything.
    errno = 0;
    const long long number = std::strtoll(copy.c_str(), &end, 10);
    if (copy.empty() || *end != '\0' || errno != 0) {
        return morvick::fail(std::string("fakegame: bad ") + what + " '" + copy + "'");
    }
    return number;
}

morvick::Expected<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return morvick::fail("fakegame: cannot read script file '" + path + "'");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the steps of a script, or its failure.
morvick::Expected<void> TakeSteps(morvick::Expected<std::vector<fakegame::Step>> steps,
                                  Arguments& into) {
    if (!steps) return morvick::fail(steps.error());
    into.options.steps = std::move(*steps);
    // A later --script or --do replaces the steps taken from an earlier one, since the list is
    // assigned, not appended.
    into.scripted = true;
    return {};
}

// Takes one argument into `into`.
morvick::Expected<void> TakeArgument(std::string_view arg, Arguments& into) {
    fakegame::Options& options = into.options;
    // Each substr offset is the length of the matched prefix, for example 10 for "/RoomType:".
    if (arg.starts_with("/RoomType:")) {
        const morvick::Expected<int64_t> room = ParseNumber(arg.substr(10), "room type");
        if (!room) return morvick::fail(room.error());
        options.hasRoomType = true;
        options.roomType = *room;
    } else if (arg.starts_with("/Transmittal:")) {
        const morvick::Expected<int64_t> handle = ParseNumber(arg.substr(13), "window handle");
        if (!handle) return morvick::fail(handle.error());
        options.plugin = static_cast<ml_hwnd>(*handle);
    } else if (arg.starts_with("--prefix=")) {
        const morvick::Expected<int64_t> prefix = ParseNumber(arg.substr(9), "prefix");
        if (!prefix) return morvick::fail(prefix.error());
        options.textPrefix = static_cast<size_t>(*prefix);
    } else if (arg.starts_with("--log=")) {
        into.logPath = arg.substr(6);
    } else if (arg.starts_with("--script=")) {
        const morvick::Expected<std::string> text = ReadFile(std::string(arg.substr(9)));
        if (!text) return morvick::fail(text.error());
        // A script file gives one step per line, while --do below takes steps separated by ';'.
        return TakeSteps(fakegame::ParseScript(*text, '\n'), into);
    } else if (arg.starts_with("--do=")) {
        return TakeSteps(fakegame::ParseScript(arg.substr(5), ';'), into);
    } else {
        return morvick::fail("fakegame: unknown argument '" + std::string(arg) + "'");
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    // Arguments are taken in order, and the first bad one stops the program with exit code 2
    // before anything starts.
    for (int i = 1; i < argc; ++i) {
        if (const morvick::Expected<void> taken = TakeArgument(argv[i], arguments); !taken) {
            std::fprintf(stderr, "%s\n", taken.error().c_str());
            return 2;
        }
    }
    fakegame::Options& options = arguments.options;
    const std::string& logPath = arguments.logPath;
    const bool scripted = arguments.scripted;
    // Checked after the loop because --prefix may come anywhere on the line.
    if (options.textPrefix < 4) {
        std::fprintf(stderr, "fakegame: the text prefix must be at least 4 bytes\n");
        return 2;
    }
    // A default Step has op Link and no sync, so an unscripted run links and then waits for the
    // quit request.
    if (!scripted) options.steps = {fakegame::Step{}};
    std::FILE* log = stderr;
    if (!logPath.empty()) {
        // Opened for appending, so the blocks of repeated runs add up in one log file.
        log = std::fopen(logPath.c_str(), "a");
        if (log == nullptr) {
            std::fprintf(stderr, "fakegame: cannot open log file '%s'\n", logPath.c_str());
            return 2;
        }
    }
    if (ml_init() != ML_OK) {
        std::fprintf(log, "error message loop: %s\n", ml_last_error());
        return 2;
    }
    int code = 0;
    {
        fakegame::Game game(options, log);
        code = game.Run();
    }
    ml_shutdown();
    // Only a file this program opened is closed; standard error is left open.
    if (log != stderr) std::fclose(log);
    return code;
}
