/*
 * Runs one HTTP GET over a CWEBSocket. Start and Open crack the address and connect, OnConnect
 * sends the request, OnHeader chooses between body, redirect and failure, OnData counts the body
 * against Content-Length, and OnTick applies the stall limits. The state runs from idle through
 * requesting and receiving back to idle. Reset returns to idle from any state and bumps epoch_.
 * After calling into the sink, each callback compares epoch_ with its earlier value, because the
 * sink may Reset or Start again inside the call.
 */
#include "updater/download.h"

#include <fmt/format.h>

#include "updater/url.h"

namespace haldor {
namespace {

// A Location longer than this fails the redirect.
constexpr std::size_t kMaxLocation = 259;

}  // namespace

CDownLoad::CDownLoad(StallLimits limits) : limits_(limits), socket_(this) {}

bool CDownLoad::Start(const std::string& address, IDownLoadSink* sink) {
    if (state_ != State::kIdle) return false;
    sink_ = sink;
    received_ = 0;
    redirects_ = 0;
    // redirects_ counts per Start, not per hop, and the new epoch makes callbacks from a previous
    // request stop.
    ++epoch_;
    return Open(address);
}

bool CDownLoad::Open(const std::string& address) {
    auto url = CrackUrl(address);
    // Fail resets and reports kFailOther, so Start returns false after the sink has already heard
    // of the failure.
    if (!url || !socket_.Connect(url->host, url->port)) {
        Fail(IDownLoadSink::kFailOther);
        return false;
    }
    host_ = url->host;
    port_ = url->port;
    path_ = url->path;
    state_ = State::kRequesting;
    header_start_ms_ = ml_clock_now_ms();
    // The watch drives OnTick every kStallCheckMs for the stall checks.
    socket_.Watch(kStallCheckMs);
    sink_->OnComplete(IDownLoadSink::kConnecting);
    return true;
}

void CDownLoad::Reset() {
    content_length_ = 0;
    received_ = 0;
    state_ = State::kIdle;
    head_.Clear();
    ++epoch_;
    socket_.Unwatch();
    socket_.Close(0);
}

void CDownLoad::Fail(int code) {
    Reset();
    sink_->OnFail(code);
}

void CDownLoad::SendRequest() {
    // A path without a leading slash gets one, so "x.xml" becomes "GET /x.xml".
    std::string request = fmt::format("GET {}{} HTTP/1.1\r\nHost: {}\r\n",
                                      path_.starts_with("/") ? "" : "/", path_, host_);
    request += extra_headers_;
    request += "\r\n";
    socket_.Send(request.data(), request.size());
}

void CDownLoad::OnConnect(int error) {
    if (state_ == State::kIdle) return;
    if (error) {
        Fail(IDownLoadSink::kFailConnect);
        return;
    }
    SendRequest();
}

void CDownLoad::OnClose(int reason) {
    if (reason != 1 && state_ != State::kIdle) Fail(IDownLoadSink::kFailOther);
}

void CDownLoad::OnHeader(const char* header, std::size_t length, int status) {
    if (state_ == State::kIdle) return;
    head_.Set(std::string(header, length));
    if (status == 200 || status == 206) {
        state_ = State::kReceiving;
        content_length_ = head_.ContentLength();
        received_ = 0;
        window_start_ms_ = ml_clock_now_ms();
        window_bytes_ = 0;
        // If the sink reset or restarted the request during a call, the epoch differs and this
        // stale call stops.
        unsigned epoch = epoch_;
        sink_->OnComplete(IDownLoadSink::kHeaderArrived);
        if (epoch != epoch_) return;
        sink_->OnHeader(content_length_, head_);
        if (epoch != epoch_) return;
        // An empty body is complete with its header.
        if (content_length_ == 0 && head_.HasContentLength()) {
            Reset();
            sink_->OnComplete(IDownLoadSink::kBodyComplete);
        }
        return;
    }
    if (status == 301 || status == 302 || status == 303) {
        Redirect();
        return;
    }
    Fail(IDownLoadSink::kFailOther);
}

void CDownLoad::Redirect() {
    auto location = head_.Location();
    // The count goes up before the check, so the eleventh redirect fails without sending a
    // request.
    if (++redirects_ > kMaxRedirects || !location || location->size() > kMaxLocation) {
        Fail(IDownLoadSink::kFailOther);
        return;
    }
    // A target that would change the request line or add lines to it fails the request.
    auto target = RequestPath(*location);
    if (!target) {
        Fail(IDownLoadSink::kFailOther);
        return;
    }
    header_start_ms_ = ml_clock_now_ms();
    // A path target reuses the connection: the redirect's own body is discarded by its
    // Content-Length before the next request. Any other target closes the connection, and Open
    // connects again and reports kConnecting once more.
    if (location->starts_with("/")) {
        path_ = *target;
        socket_.Discard(head_.ContentLength());
        SendRequest();
        return;
    }
    socket_.Close(0);
    Open(*location);
}

void CDownLoad::OnTick() {
    const std::uint64_t now = ml_clock_now_ms();
    // The header time counts from Open or from the latest redirect.
    if (state_ == State::kRequesting && now - header_start_ms_ >= limits_.header_ms) {
        Fail(IDownLoadSink::kFailOther);
        return;
    }
    if (state_ != State::kReceiving) return;
    // If a window brought window_bytes, a fresh window starts at this tick; otherwise the request
    // fails once window_ms have passed. At two bytes a second the window never fills.
    if (window_bytes_ >= limits_.window_bytes) {
        window_start_ms_ = now;
        window_bytes_ = 0;
    } else if (now - window_start_ms_ >= limits_.window_ms) {
        Fail(IDownLoadSink::kFailOther);
    }
}

void CDownLoad::OnData(const char* bytes, std::size_t length) {
    if (state_ != State::kReceiving) return;
    // The unclipped length counts toward the rate.
    window_bytes_ += length;
    if (head_.HasContentLength())
        length =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, content_length_ - received_));
    received_ += length;
    unsigned epoch = epoch_;
    sink_->OnData(bytes, length);
    if (epoch == epoch_ && head_.HasContentLength() && received_ == content_length_) {
        Reset();
        sink_->OnComplete(IDownLoadSink::kBodyComplete);
    }
}

}  // namespace haldor
