/*
 * Drives a Chromium child, started with the browser host's options, straight over its DevTools
 * pipe. Commands go out as compact JSON ended by a NUL byte on the process's command descriptor,
 * and messages come back framed the same way on its event descriptor, with pending_ holding bytes
 * read past the current message. send writes one command under a new id; call sends, then reads
 * messages until its own id comes back, so attach, open, resize and evaluate all block on their
 * answers. openAppWindow goes through the process object rather than the pipe.
 */
#include "bench/support/bare_chromium.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

namespace bench {

// headed switches headless off and X11 on together; without it the browser runs headless and
// without X11.
BareChromium::BareChromium(const std::string& profileDir, const std::string& url, bool headed) {
    options_.profileDir = profileDir;
    options_.headless = !headed;
    options_.x11 = headed;
    options_.startPage = url;
    // The host's own child set-up, with the page under test in place of no window at all.
    morvick::Expected<void> started = process_.start(options_);
    if (!started) throw std::runtime_error("bare Chromium: " + started.error());
}

BareChromium::~BareChromium() {
    // Going through call, this blocks until the browser answers or the pipe closes; either error
    // is caught, since a destructor must not throw.
    try {
        call("Browser.close");
    } catch (const std::exception&) {
        // Ended already; the stop below clears what is left of its group.
    }
    process_.stop(0);
}

Json::Value BareChromium::read() {
    for (;;) {
        // pending_ may hold several messages or only part of one. The first NUL splits off one
        // message and the rest waits for the next read: with pending_ at "{A}\0{B", this answers
        // {A} and keeps "{B".
        const size_t end = pending_.find('\0');
        if (end != std::string::npos) {
            Json::Value message;
            Json::CharReaderBuilder builder;
            std::string errors;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            const bool ok =
                reader->parse(pending_.data(), pending_.data() + end, &message, &errors);
            // Erased before the parse result is checked, so a bad message is dropped rather than
            // met again on the next read.
            pending_.erase(0, end + 1);
            if (!ok) throw std::runtime_error("bare Chromium: bad message: " + errors);
            return message;
        }
        char buffer[65536];
        const ssize_t n = ::read(process_.eventFd(), buffer, sizeof buffer);
        // A descriptor with nothing to read yet is waited on by poll with no time limit, so this
        // blocks until data comes or the pipe closes.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd ready{process_.eventFd(), POLLIN, 0};
            poll(&ready, 1, -1);
            continue;
        }
        // A read of 0 is end of file.
        if (n <= 0) throw std::runtime_error("bare Chromium: the pipe closed");
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

int BareChromium::send(const std::string& method, const Json::Value& params,
                       const std::string& session) {
    Json::Value command;
    // Ids start at 1 and rise by one per command, so each answer matches exactly one command.
    const int id = nextId_++;
    command["id"] = id;
    command["method"] = method;
    command["params"] = params;
    // A session id addresses a page attached in flat mode; without one the command goes to the
    // browser itself.
    if (!session.empty()) command["sessionId"] = session;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const std::string text = Json::writeString(writer, command) + '\0';
    // Loops over partial writes until the whole text, NUL included, is written.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(process_.commandFd(), text.data() + done, text.size() - done);
        if (n <= 0) throw std::runtime_error("bare Chromium: cannot write " + method);
        done += static_cast<size_t>(n);
    }
    return id;
}

Json::Value BareChromium::call(const std::string& method, const Json::Value& params,
                               const std::string& session) {
    const int id = send(method, params, session);
    for (;;) {
        Json::Value message = read();
        // Events and answers to earlier send calls are read and dropped here.
        if (!message.isMember("id") || message["id"].asInt() != id) continue;
        if (message.isMember("error")) {
            throw std::runtime_error("bare Chromium: " + method + ": " +
                                     message["error"]["message"].asString());
        }
        return message["result"];
    }
}

std::string BareChromium::attach(const std::string& urlEnd) {
    const Json::Value targets = call("Target.getTargets");
    for (const Json::Value& target : targets["targetInfos"]) {
        const std::string url = target["url"].asString();
        if (target["type"].asString() != "page" || url.size() < urlEnd.size() ||
            url.compare(url.size() - urlEnd.size(), urlEnd.size(), urlEnd) != 0) {
            continue;
        }
        Json::Value params;
        params["targetId"] = target["targetId"];
        // Flat mode makes the answered session usable in send's sessionId on this same pipe.
        params["flatten"] = true;
        return call("Target.attachToTarget", params)["sessionId"].asString();
    }
    throw std::runtime_error("bare Chromium: no page at " + urlEnd);
}

std::string BareChromium::open(const std::string& url, int width, int height) {
    Json::Value params;
    params["url"] = url;
    params["newWindow"] = true;
    params["width"] = width;
    params["height"] = height;
    Json::Value attach;
    attach["targetId"] = call("Target.createTarget", params)["targetId"];
    attach["flatten"] = true;
    return call("Target.attachToTarget", attach)["sessionId"].asString();
}

void BareChromium::resize(const std::string& session, int width, int height) {
    // Asked with the session, so it names the window holding that page; only width and height are
    // given, the position is left as it is.
    const Json::Value window = call("Browser.getWindowForTarget", Json::objectValue, session);
    Json::Value params;
    params["windowId"] = window["windowId"];
    params["bounds"]["width"] = width;
    params["bounds"]["height"] = height;
    call("Browser.setWindowBounds", params);
}

Json::Value BareChromium::evaluate(const std::string& session, const std::string& expression) {
    Json::Value params;
    params["expression"] = expression;
    params["returnByValue"] = true;
    // returnByValue sends the value itself rather than a remote object reference.
    return call("Runtime.evaluate", params, session)["result"]["value"];
}

void BareChromium::openAppWindow(const std::string& url) {
    morvick::Expected<void> opened = process_.openAppWindow(options_, url);
    if (!opened) throw std::runtime_error("bare Chromium: " + opened.error());
}

}  // namespace bench
