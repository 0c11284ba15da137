/*
 * Downloads one byte range of an update file with a Range request. Each chunk is written with
 * pwrite at its place in the shared download file, through a duplicated descriptor of its own. The
 * parent CInetFile is told of the header, the data, completion and failure. A failed attempt moves
 * first_ past the bytes already written and asks again, up to kRetryLimit times, before the
 * failure goes to the parent. Stop ends an attempt without a report.
 */
#include "updater/range_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "updater/inet_file.h"

namespace haldor {

CRangeDownLoad::~CRangeDownLoad() {
    CloseFile();
}

bool CRangeDownLoad::Start(const std::string& address, CInetFile* parent, std::uint64_t first,
                           std::uint64_t last, int file) {
    address_ = address;
    parent_ = parent;
    first_ = first;
    last_ = last;
    file_ = file;
    retries_ = 0;
    active_ = true;
    if (!Request()) {
        Stop();
        return false;
    }
    return true;
}

bool CRangeDownLoad::Request() {
    request_.Reset();
    CloseFile();
    attempt_bytes_ = 0;
    unflushed_ = 0;
    request_.SetExtraHeaders(
        fmt::format("Accept: */*\r\nUser-Agent: AutoUpdate_Quarn\r\nRange: bytes={}-{}\r\n"
                    "Cache-Control: no-cache\r\n",
                    first_, last_));
    // OnFail ignores a failure reported while the request starts; Request's false return decides
    // instead, so there is no nested retry and no double report.
    starting_ = true;
    bool started = request_.Start(address_, this);
    starting_ = false;
    return started;
}

void CRangeDownLoad::Stop() {
    request_.Reset();
    CloseFile();
    active_ = false;
}

void CRangeDownLoad::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void CRangeDownLoad::OnHeader(std::uint64_t content_length, const CHeadTranslate& header) {
    if (!active_) return;
    // Only the asked bytes may be written at this range's place in the file.
    auto range = header.Range();
    if (header.StatusCode() != 206 || !range || range->first != first_ || range->last != last_ ||
        content_length != last_ - first_ + 1) {
        OnFail(kFailOther);
        return;
    }
    CloseFile();
    // With a descriptor of its own, closing it never closes the parent's, and CLOEXEC keeps it out
    // of programs started later.
    fd_ = ::fcntl(file_, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) {
        const int error = errno;
        Stop();
        parent_->OnWriteFailed("fcntl(F_DUPFD)", error);
        return;
    }
    parent_->OnHeader(content_length, header);
}

void CRangeDownLoad::OnData(const char* bytes, std::size_t length) {
    if (!active_ || fd_ < 0) return;
    std::size_t written = 0;
    while (written < length) {
        ssize_t n = ::pwrite(fd_, bytes + written, length - written,
                             static_cast<off_t>(first_ + attempt_bytes_ + written));
        if (n <= 0) {
            // A disk that takes no more is no network failure, and resuming would not help.
            const int error = n == 0 ? EIO : errno;
            Stop();
            parent_->OnWriteFailed("pwrite", error);
            return;
        }
        written += static_cast<std::size_t>(n);
    }
    const std::uint64_t offset = first_ + attempt_bytes_;
    attempt_bytes_ += length;
    unflushed_ += length;
    if (unflushed_ >= kWriteBackBytes) {
        // Advisory: a failure leaves the pages to the final flush.
        const std::uint64_t end = first_ + attempt_bytes_;
        ::sync_file_range(fd_, static_cast<off_t>(end - unflushed_), static_cast<off_t>(unflushed_),
                          SYNC_FILE_RANGE_WRITE);
        unflushed_ = 0;
    }
    parent_->OnRangeData(offset, bytes, length);
}

void CRangeDownLoad::OnComplete(int stage) {
    if (stage != kBodyComplete || !active_) return;
    Stop();
    parent_->OnComplete(kBodyComplete);
}

void CRangeDownLoad::OnFail(int code) {
    if (starting_ || !active_) return;
    if (retries_ < kRetryLimit) {
        ++retries_;
        // Example: range 0-999 with 300 bytes written asks again for 300-999, so written_end stays
        // 300 until new bytes arrive.
        first_ += attempt_bytes_;
        if (Request()) return;
    }
    Stop();
    parent_->OnFail(code);
}

}  // namespace haldor
