/*
 * Downloads one game file by repeating attempts over a list of servers and, per server, a list of
 * candidate versions. run loops over attempt until it returns anything but Again. attempt builds
 * the address, streams the body through FileOutput and Progress into a part file, and hands any
 * transport error to afterError. afterError either retries, steps to an older version, or calls
 * failOver to move to the next server. server_, version_, retry_ and error_ carry across attempts,
 * and the shared record's state tells the outcome (2 downloaded, 3 failed).
 */
#include "lobby/download/file_job.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "lobby/bindings/cef/cef_app.h"
#include "runtime/http.h"
#include "runtime/io_error.h"
#include "runtime/part_file_name.h"
#include "runtime/strings.h"
#include "runtime/trace.h"

namespace download {

// version_ and part_ read s_ and target_, which are declared before them, so the moved-in values
// are already set.
FileJob::FileJob(Settings settings, GameFileFolder target, ProgressRecord& record,
                 ProgressList& list)
    : s_(std::move(settings)),
      target_(std::move(target)),
      record_(record),
      list_(list),
      version_(s_.ver),
      part_(rt::partFileName(target_.name)) {}

FileJob::~FileJob() {
    // Runs on every exit, so no part file outlives the job; a failure is only traced, never thrown
    // from the destructor.
    morvick::Expected<void> removed = target_.folder.remove(part_);
    if (!removed) RT_TRACE(removed.error());
}

std::string FileJob::address(const std::string& server, const std::string& version,
                             const std::string& file, const std::string& etag) {
    std::string path = cef::CefApp::ansi2Unicode(rt::replaceAll(file, "\\", "/")).value_or("");
    return server + "/" + rt::replaceAll(version, ".", "_") + path + etag;
}

void FileJob::run() {
    // Without a server or a version there is nothing to index, so the file fails at once and no
    // request is made.
    if (s_.servers.empty() || s_.vers.empty()) {
        record_.state = 3;
        error_ = "no server or version to download " + s_.file + " from";
        return;
    }
    bool first = true;
    for (;;) {
        // Every attempt after the first restarts the record, so a retry never shows the previous
        // attempt's percentage.
        if (!first) {
            record_.state = 0;
            record_.progress = 0;
        }
        first = false;
        if (attempt() != Next::Again) return;
    }
}

FileJob::Next FileJob::attempt() {
    // version_ is never negative here: afterError returns Again only while it is 0 or more.
    std::string url =
        address(s_.servers[server_], s_.vers[static_cast<size_t>(version_)], s_.file, s_.etag);
    FileOutput output(target_.folder, part_, s_.spaceReserve);
    Progress progress(output, record_, list_);
    std::optional<std::string> failure;
    rt::Http http(url);
    http.setConnectionTimeout(0);
    http.setConnections(s_.connections);
    // A game file may be large and arrive slowly: it streams to disk, bounded by the stall limits.
    http.setDeadline(0);
    http.setStallLimits(s_.stall);
    http.setBodyCap(0);
    // The last error reported during the request is kept; the outcome is judged only after
    // progress.close().
    http.onError = [&](const std::string& message) { failure = message; };
    http.request(progress);
    progress.close();
    if (failure) return afterError(*failure);
    if (!progress.prepared()) {
        // No length was announced and the body ended cleanly: it is complete.
        record_.state = 2;
        record_.progress = 100;
        list_.put({record_.queue, record_.module, record_.index, 100, record_.speed});
    } else if (record_.progress == 100 && record_.state == 1) {
        record_.state = 2;
    }
    if (record_.state != 2) return Next::Done;
    std::string actual = output.digest();
    // The expected digest is lower-cased because the server list may give it in either case.
    std::string expected = rt::toLower(s_.md5);
    if (actual != expected) {
        record_.state = 3;
        record_.progress = 0;
        error_ = "MD5 of " + s_.file + " is " + actual + ", the server list gives " + expected;
        return Next::Done;
    }
    // Renaming inside the held folder replaces the target's name rather than writing into the
    // target itself.
    checked(target_.folder.rename(part_, target_.folder, target_.name));
    return Next::Done;
}

FileJob::Next FileJob::afterError(const std::string& message) {
    RT_TRACE(message + " " + s_.file);
    error_ = message;
    if (rt::startsWith(message, "Failed to connect on")) {
        // retry_ runs 0 to 2 here, so a server gets four attempts before retry_ reaches 3 and
        // failOver takes over.
        if (retry_ <= 2) {
            ++retry_;
            return Next::Again;
        }
        return failOver();
    }
    if (message == "Http Error #404" || message == "Http Error #504" ||
        message == "Http Error #502") {
        // Example with ver 2 and a 404 every time: versions 2, 1 and 0 are tried, then version 0
        // is retried until retry_ passes 2. After that, version_ drops to -1 and the file fails.
        if (version_ == 0 && retry_ <= 2) {
            ++retry_;
            return Next::Again;
        }
        --version_;
        if (version_ >= 0) return Next::Again;
        record_.state = 3;
        record_.progress = 0;
        // Setting retry_ to 3 is what lets failOver move on to the next server.
        retry_ = 3;
        return failOver();
    }
    if (retry_ <= 2) {
        ++retry_;
        return Next::Again;
    }
    return failOver();
}

FileJob::Next FileJob::failOver() {
    // Stops unless the retry budget is spent and another server exists; a negative version_ is
    // clamped back to 0 so it stays a valid index.
    if (retry_ != 3 || server_ + 1 >= s_.servers.size()) {
        if (version_ < 0) version_ = 0;
        return Next::Stop;
    }
    // The next server starts again from the newest candidate, with a fresh retry budget and a
    // cleared record.
    version_ = s_.ver;
    ++server_;
    retry_ = 0;
    error_.clear();
    record_.state = 0;
    record_.progress = 0;
    record_.speed = 0;
    return Next::Again;
}

}  // namespace download
