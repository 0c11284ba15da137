/*
 * Runs one blocking HTTP GET through the dynamically opened transfer library and turns its outcome
 * into calls of the Http handlers. Http::run copies the URL and handlers, builds an easy handle
 * and a header list, sets its options and passes one Transfer record to the header, write and
 * progress callbacks. Those callbacks count bytes, enforce the body cap and stall limits, and feed
 * either the sink or an in-memory body. They stop the transfer by recording a cause in refused,
 * stalled or sinkError. Afterwards run picks one failure text by a fixed priority, frees the
 * library handles, and only then calls onStatus and then onError or onData.
 */
#include "runtime/http.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>

#include "runtime/curl_library.h"
#include "runtime/http_connections.h"
#include "runtime/strings.h"

namespace rt {
namespace {

constexpr long kMaxRedirects = 5;
// The transfer library's own connect limit, used as the stall limit too when none is set.
constexpr long kLibraryTimeoutSeconds = 300;

// Only used once the library has opened (Http::run checks first).
const CurlLibrary& curl() {
    return **curlLibrary();
}

// Deleters that hand each library object back to the library's own release call, so unique_ptr
// frees handles on every exit, exceptions included.
struct EasyFree {
    void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};
struct UrlFree {
    void operator()(CURLU* url) const { curl().url_cleanup(url); }
};

// "host:port" of a URL, the default port filled in; the URL itself when it cannot be parsed.
std::string hostAndPort(const std::string& url) {
    std::unique_ptr<CURLU, UrlFree> parsed(curl().url());
    if (!parsed || curl().url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return url;
    }
    char* host = nullptr;
    char* port = nullptr;
    std::string out = url;
    if (curl().url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl().url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        out = std::string(host) + ":" + port;
    }
    // Both strings come from the library and go back through its free; either may still be null
    // when a get failed.
    curl().free(host);
    curl().free(port);
    return out;
}

// The value of a Content-Length header: digits only, fitting 63 bits; empty otherwise.
std::optional<int64_t> contentLength(std::string_view value) {
    // Whitespace around the value is dropped first, so " 42 " gives 42, while a sign, as in -5,
    // fails the digit check below.
    const std::string digits = trim(value);
    if (digits.empty()) return std::nullopt;
    int64_t length = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Checks that length * 10 + digit stays within INT64_MAX before computing it, so the
        // multiplication never overflows; a value of 23 digits fails here.
        if (length > (INT64_MAX - digit) / 10) return std::nullopt;
        length = length * 10 + digit;
    }
    return length;
}

using Clock = std::chrono::steady_clock;

// What one transfer collects while the library runs it.
struct Transfer {
    CURL* easy = nullptr;
    HttpSink* sink = nullptr;
    // 0 means no cap, which Http::setBodyCap stores for any non-positive value.
    int64_t cap = 0;
    // Body bytes kept for the caller, counted only for statuses below 400; onWrite compares this
    // against cap.
    int64_t received = 0;
    std::string body;
    // Makes prepareSink call the sink's prepare at most once, whether from the first write or from
    // run after success.
    bool prepared = false;
    // An exception from the sink cannot cross the library's C callback, so it is kept here and
    // rethrown by run after the transfer.
    std::exception_ptr sinkError;
    // Why the transfer was stopped from inside (a bad length, a body over the cap).
    std::string refused;

    // The stall limits: the clock of the awaited header, then the body's windows.
    StallLimits stall;
    // False while a response header is awaited, true once its blank line has arrived; it decides
    // whether stalledNow checks the header clock or the body window.
    bool inBody = false;
    Clock::time_point headerStart;
    Clock::time_point windowStart;
    int64_t arrived = 0;  // body bytes of every answer, error pages included
    int64_t windowStartBytes = 0;
    // Why the transfer was given up as stalled.
    std::string stalled;

    // Runs on every status line. The first answer's clock is set by run before the transfer and
    // inBody is still false, so this returns early; after a redirect's header has ended, the next
    // status line restarts the clock and that answer gets the full header limit.
    void headerBegins() {
        if (!inBody) return;
        inBody = false;
        headerStart = Clock::now();
    }

    // The blank line ending a header opens the first body window at the bytes counted so far.
    void headerEnds() {
        inBody = true;
        windowStart = Clock::now();
        windowStartBytes = arrived;
    }

    // Starts the next body window once the current one has brought its bytes.
    void countWindow(Clock::time_point now) {
        // With windowBytes 64, a window that has gathered 64 new bytes restarts at now, so
        // stalledNow only times a window that is still short of its bytes.
        if (arrived - windowStartBytes < stall.windowBytes) return;
        windowStart = now;
        windowStartBytes = arrived;
    }

    // True, with the cause kept, once the header or the body has been held back too long.
    bool stalledNow() {
        // A kept cause is never cleared, so later calls keep returning true.
        const Clock::time_point now = Clock::now();
        if (!inBody) {
            if (stall.headerSeconds > 0 &&
                now - headerStart >= std::chrono::seconds(stall.headerSeconds)) {
                stalled = "no complete header within " + std::to_string(stall.headerSeconds) + " s";
            }
            return !stalled.empty();
        }
        if (stall.windowSeconds <= 0 || stall.windowBytes <= 0) return false;
        countWindow(now);
        if (now - windowStart >= std::chrono::seconds(stall.windowSeconds)) {
            stalled = "fewer than " + std::to_string(stall.windowBytes) + " bytes in " +
                      std::to_string(stall.windowSeconds) + " s";
        }
        return !stalled.empty();
    }

    long status() const {
        long status = 0;
        curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    void prepareSink() {
        if (prepared) return;
        prepared = true;
        curl_off_t length = -1;
        // The library reports -1 when no length is known, as for a chunked body, and the sink is
        // then never prepared.
        curl().easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) sink->prepare(length);
    }

    void write(const uint8_t* data, size_t length) {
        prepareSink();
        while (length > 0) {
            const size_t taken = sink->writeBytes(data, length);
            // A sink that takes nothing or claims more than it was offered throws; onWrite keeps
            // that error for run to rethrow.
            if (taken == 0 || taken > length) {
                throw HttpError("The response sink took " + std::to_string(taken) + " of " +
                                std::to_string(length) + " bytes");
            }
            data += taken;
            length -= taken;
        }
    }
};

std::string capText(int64_t cap) {
    return "the body is larger than the cap of " + std::to_string(cap) + " bytes";
}

// Called once per header line, the status line and the closing blank line included. Any return
// other than length makes the library stop the transfer, and run then reports the kept cause.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        transfer.headerBegins();
    } else if (line == "\r\n" || line == "\n") {
        transfer.headerEnds();
    }
    const size_t colon = line.find(':');
    // Lines without a colon, such as the status line and the blank line, pass unchanged.
    if (colon == std::string_view::npos) return length;
    if (toLower(trim(line.substr(0, colon))) != "content-length") return length;
    const std::string_view value = line.substr(colon + 1);
    const std::optional<int64_t> announced = contentLength(value);
    if (!announced) {
        transfer.refused = "the Content-Length " + trim(value) + " is not a length";
        return 0;
    }
    // Only the final answer's body is kept; a redirect's is never read.
    const long code = transfer.status();
    // Only 3xx answers are exempt; with cap 199999, a 200 announcing 200000 bytes is refused
    // before any body byte arrives.
    if (transfer.cap > 0 && *announced > transfer.cap && (code < 300 || code >= 400)) {
        transfer.refused = capText(transfer.cap);
        return 0;
    }
    return length;
}

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Every byte counts for the stall window, error pages included.
    transfer.arrived += static_cast<int64_t>(length);
    if (transfer.stall.windowBytes > 0) transfer.countWindow(Clock::now());
    // An error status's body is not the resource and goes nowhere.
    if (transfer.status() >= 400) return length;
    transfer.received += static_cast<int64_t>(length);
    // The comparison is strict: a body of exactly the cap passes, and the first byte past it fails
    // the transfer.
    if (transfer.cap > 0 && transfer.received > transfer.cap) {
        transfer.refused = capText(transfer.cap);
        return CURL_WRITEFUNC_ERROR;
    }
    if (transfer.sink == nullptr) {
        transfer.body.append(data, length);
        return length;
    }
    try {
        transfer.write(reinterpret_cast<const uint8_t*>(data), length);
    } catch (...) {
        transfer.sinkError = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return aborts the transfer; run finds stalled set and reports the stall ahead of
    // any other cause.
    return static_cast<Transfer*>(user)->stalledNow() ? 1 : 0;
}

bool isConnectFailure(CURLcode code) {
    // Timeouts count as connect failures, so the deadline, the connect limit and the low-speed
    // limit all give "Failed to connect on host:port".
    return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY ||
           code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT;
}

bool isUrlFailure(CURLcode code) {
    // A scheme outside http and https is refused by the protocol options set in run and lands
    // here, as for an ftp URL.
    return code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL;
}

}  // namespace

Http::Http(std::string url) : url(std::move(url)) {}

void Http::setHeader(std::string_view name, std::string_view value) {
    // Names compare in lower case; a match keeps its first spelling and takes the new value, so
    // Range then range leaves one entry.
    const std::string key = toLower(name);
    for (auto& header : headers_) {
        if (toLower(header.first) == key) {
            header.second = value;
            return;
        }
    }
    headers_.emplace_back(name, value);
}

void Http::setConnectionTimeout(double seconds) {
    // Negative values and NaN fail the > 0 test and become 0.
    timeout_ = seconds > 0 ? seconds : 0;
}

void Http::setDeadline(double seconds) {
    deadline_ = seconds > 0 ? seconds : 0;
}

void Http::setBodyCap(int64_t bytes) {
    bodyCap_ = bytes > 0 ? bytes : 0;
}

void Http::request() {
    run(nullptr);
}

void Http::request(HttpSink& sink) {
    run(&sink);
}

void Http::run(HttpSink* sink) {
    // Everything the handlers might change is copied first, so they may reuse this object.
    const std::string target = url;
    const auto dataHandler = onData;
    const auto errorHandler = onError;
    const auto statusHandler = onStatus;

    std::optional<std::string> failure;
    long status = 0;
    std::string body;
    // When the library cannot be opened no handle exists, and the failure names the whole URL
    // rather than host:port.
    if (const CurlOpening& opening = curlLibrary(); !opening) {
        failure = "Transfer failed on " + target + ": " + opening.error();
    } else {
        std::unique_ptr<CURL, EasyFree> easy(curl().easy_init());
        // This throws even when onError is set, as does a failed header append below.
        if (!easy) throw HttpError("Could not start a request to " + target);
        std::unique_ptr<curl_slist, ListFree> headerList;
        for (const auto& [name, value] : headers_) {
            const std::string line = name + ": " + value;
            // slist_append returns the list head, which after the first append is the pointer
            // already owned; release before reset keeps reset from freeing that list. On failure
            // it returns null and the old list stays owned.
            curl_slist* extended = curl().slist_append(headerList.get(), line.c_str());
            if (extended == nullptr) throw HttpError("Could not add header " + line);
            headerList.release();
            headerList.reset(extended);
        }
        Transfer transfer;
        transfer.easy = easy.get();
        transfer.sink = sink;
        transfer.cap = bodyCap_;
        transfer.stall = stall_;
        // Zero-filled so an empty first byte shows the library wrote no message, and easy_strerror
        // is used instead.
        char reason[CURL_ERROR_SIZE] = {};
        // timeout_ 0.2 gives 200 ms, and 0 gives 300000 ms. stallSeconds rounds up to whole
        // seconds with a floor of 1, so 200 ms becomes 1 s and 10 s stays 10.
        const long limitMs =
            timeout_ > 0 ? std::lround(timeout_ * 1000) : kLibraryTimeoutSeconds * 1000;
        const long stallSeconds = std::max(1L, (limitMs + 999) / 1000);

        CURL* handle = easy.get();
        curl().easy_setopt(handle, CURLOPT_URL, target.c_str());
        curl().easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        curl().easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
        curl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        // An empty proxy string turns proxy use off, including proxies set in the environment.
        curl().easy_setopt(handle, CURLOPT_PROXY, "");
        curl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl().easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl().easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limitMs);
        // Fewer than 1 byte per second over stallSeconds ends the transfer as a timeout, which is
        // reported as a connect failure.
        curl().easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl().easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds);
        curl().easy_setopt(handle, CURLOPT_ERRORBUFFER, reason);
        curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, onWrite);
        curl().easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        if (connections_ != nullptr)
            curl().easy_setopt(handle, CURLOPT_SHARE, connections_->handle());
        curl().easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
        curl().easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
        // The floor of 1 ms keeps a tiny positive deadline such as 0.0001 s from rounding to 0,
        // which the library would read as no limit.
        if (deadline_ > 0) {
            curl().easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                               std::max(1L, std::lround(deadline_ * 1000)));
        }

        // The progress callback is installed only when some stall limit is active; NOPROGRESS 0 is
        // what enables it.
        if (stall_.headerSeconds > 0 || (stall_.windowSeconds > 0 && stall_.windowBytes > 0)) {
            curl().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
            curl().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
            curl().easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
        }

        // Set just before the transfer, so connecting counts toward the header limit.
        transfer.headerStart = Clock::now();
        const CURLcode code = curl().easy_perform(handle);
        // A sink exception leaves before any handler runs; the unique_ptrs free the handles while
        // it unwinds.
        if (transfer.sinkError) std::rethrow_exception(transfer.sinkError);
        char* lastUrl = nullptr;
        // After redirects this is the last URL tried, so host:port names the server that actually
        // failed.
        curl().easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &lastUrl);
        const std::string where = hostAndPort(lastUrl != nullptr ? lastUrl : target);
        // A stall or a refusal stops the transfer through a callback, whose library code alone
        // would only give a generic message, so the kept causes are checked first.
        if (!transfer.stalled.empty()) {
            failure = "Failed to connect on " + where + ": " + transfer.stalled;
        } else if (!transfer.refused.empty()) {
            failure = "Transfer failed on " + where + ": " + transfer.refused;
        } else if (isConnectFailure(code)) {
            failure = "Failed to connect on " + where;
        } else if (isUrlFailure(code)) {
            failure = "Invalid URL " + target;
        } else if (code != CURLE_OK) {
            failure = "Transfer failed on " + where + ": " +
                      (reason[0] != '\0' ? reason : curl().easy_strerror(code));
        } else {
            // The status is read only on success, so a failed transfer calls no onStatus.
            status = transfer.status();
            if (status >= 400) {
                failure = "Http Error #" + std::to_string(status);
            } else if (sink != nullptr) {
                // Prepares the sink even when no body byte arrived, so an empty body with
                // Content-Length 0 still gets prepare(0).
                transfer.prepareSink();
            }
        }
        // Moved out before the handles are freed at the end of this block, so no library object is
        // alive while the handlers run.
        body = std::move(transfer.body);
    }

    if (status != 0 && statusHandler) statusHandler(static_cast<int>(status));
    if (failure) {
        if (!errorHandler) throw HttpError(*failure);
        errorHandler(*failure);
    } else if (sink == nullptr && dataHandler) {
        dataHandler(body);
    }
}

}  // namespace rt
