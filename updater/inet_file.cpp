/*
 * Downloads one file over HTTP into a save name on disk. It either takes the body whole in one
 * GET, or, when ranged, uses a first GET whose header gives the length and then byte-range
 * requests that write through one open descriptor. Start resets the per-attempt state and starts
 * the request. The request's callbacks and the ranges' OnRangeData and OnWriteFailed drive the
 * transfer from there, and every ending goes through Report. Report sends the remaining progress
 * first, ignores any later ending, and deletes the save file unless the result is kTransferDone. A
 * ranged transfer's MD5 grows over the file's contiguous prefix, tracked by hashed_.
 */
#include "updater/inet_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "updater/local_file.h"

namespace haldor {
namespace {

// Handed to the request in Start before it begins; the tests find the same User-Agent on range
// requests.
constexpr char kExtraHeaders[] =
    "Accept: */*\r\nUser-Agent: AutoUpdate_Quarn\r\nCache-Control: no-cache\r\n";

// A version file or file list larger than this is no manifest; it is read into memory whole.
constexpr std::uint64_t kMaxWholeLength = 16 * 1024 * 1024;

// Ids start at 1 and are unique across the process because the counter is atomic. Post sends the
// id as lParam so a receiver can tell transfers apart.
std::uint64_t NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// Only turns backslashes into slashes, so a manifest path such as "data\sub" becomes the URL
// segments "data/sub"; nothing is escaped.
std::string UrlPath(const std::string& path) {
    std::string out = path;
    for (auto& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace

// With a null entry the address is used exactly as given, which is how whole-file transfers pass a
// full URL.
CInetFile::CInetFile(const std::string& server_address, const CUpdateFile* entry,
                     const std::string& version_)
    : address(server_address), version(version_), id_(NextId()) {
    if (!entry) return;
    std::string local = entry->local_path.empty() ? "" : UrlPath(entry->local_path) + "/";
    address = fmt::format("{}/update/{}/{}{}", server_address, version_, local,
                          UrlPath(entry->file_name));
}

// Stop runs first, so the descriptor is closed and the ranges have stopped before the name is
// removed.
CInetFile::~CInetFile() {
    Stop();
    // An abandoned transfer leaves no partial file behind.
    if (!done_) RemoveSaved();
}

void CInetFile::RemoveSaved() {
    // Only a name this transfer created is removed, and it is removed through the held folder
    // rather than by path.
    if (!created_) return;
    if (folder_) (void)folder_->remove(SaveName());
    created_ = false;
}

std::string CInetFile::MakeTargetName() const {
    // Example: target "d/a.dll" at version "7" saves to "d/a.dll.update.7"; version and file list
    // kinds write their target directly.
    return kind == kUpdateFile ? fmt::format("{}.update.{}", target_path, version) : target_path;
}

std::string CInetFile::SaveName() const {
    // Only the last component, because the folder it lives in is folder_.
    return std::string(morvick::splitFolderAndName(DiskPath(MakeTargetName())).name);
}

std::string CInetFile::TargetName() const {
    return std::string(morvick::splitFolderAndName(DiskPath(target_path)).name);
}

// Resets every per-attempt field, so the same object can be started again.
bool CInetFile::Start(bool ranged) {
    Stop();
    bytes_so_far = 0;
    ranged_ = ranged;
    ranges_started_ = false;
    reported_ = false;
    done_ = false;
    unreported_ = 0;
    progress_at_ms_ = 0;
    spans_.clear();
    digest_.reset();
    write_failure_.clear();
    // An unsafe entry fails before any request, so the server never sees it.
    if (!safe) {
        Report(kTargetNotCreated);
        return false;
    }
    request_.SetExtraHeaders(kExtraHeaders);
    // starting_ makes OnFail ignore a failure raised inside request_.Start. That failure is
    // reported once, below, as kTransferNotStarted.
    starting_ = true;
    bool started = request_.Start(address, this);
    starting_ = false;
    if (!started) {
        Stop();
        Report(kTransferNotStarted);
    }
    return started;
}

// The ranges stop before the descriptor closes, because they write through fd_.
void CInetFile::Stop() {
    request_.Reset();
    StopRanges();
    CloseFile();
}

void CInetFile::StopRanges() {
    for (auto& range : ranges_) range.Stop();
}

void CInetFile::CloseFile() {
    // fd_ is -1 whenever no file is open, so repeated calls are harmless.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The save name is made anew in its folder, reached from the base folder without following a
// link and held from then on: whatever is at that name (an earlier attempt's file, or a link
// somebody put there) is removed first, and the file is created only when nothing took the name
// meanwhile, so the bytes never go through a link to another place. Missing folders are made.
bool CInetFile::OpenTarget() {
    CloseFile();
    folder_.reset();
    std::string save = DiskPath(MakeTargetName());
    morvick::FolderAndName parts = morvick::splitFolderAndName(save);
    // With no base folder, the save name's own folder is the root and `below` stays empty.
    std::string base = base_folder.empty() ? std::string(parts.folder) : DiskPath(base_folder);
    std::string below;
    if (!base_folder.empty()) {
        // The second test rejects a sibling that only shares the prefix. With base "/d", folder
        // "/dx/y" fails because its next character is 'x', while "/d/y" passes and leaves below
        // "/y".
        if (!parts.folder.starts_with(base) ||
            (parts.folder.size() > base.size() && parts.folder[base.size()] != '/')) {
            write_failure_ = "Could not create " + save + ": it is not below " + base;
            return false;
        }
        below = parts.folder.substr(base.size());
    }
    auto root = morvick::HeldFolder::open(base);
    if (!root) {
        write_failure_ = root.error();
        return false;
    }
    auto folder = root->folder(below, morvick::HeldFolder::Missing::Create);
    if (!folder) {
        write_failure_ = folder.error();
        return false;
    }
    const std::string name(parts.name);
    auto removed = folder->remove(name);
    if (!removed) {
        write_failure_ = removed.error();
        return false;
    }
    auto made = folder->createFile(name, 0644);
    if (!made) {
        write_failure_ = made.error();
        return false;
    }
    // The descriptor is taken out of the handle, so CloseFile alone closes it.
    fd_ = made->release();
    folder_ = std::move(*folder);
    // Set only after creation succeeds, so a failed open never removes someone else's file.
    created_ = true;
    return true;
}

void CInetFile::OnHeader(std::uint64_t content_length, const CHeadTranslate& header) {
    // Whole bodies over the limit are refused by their announced length. OnData also checks the
    // running total, which catches a missing or understated length.
    if (!ranged_) {
        if (content_length > kMaxWholeLength) {
            Stop();
            Report(kTransferFailed);
            return;
        }
        if (!OpenTarget()) FailTarget();
        return;
    }
    // Once the ranges run, a later header changes nothing.
    if (ranges_started_) return;
    bool has_length = header.HasContentLength();
    // The first GET only learns the length; its body is dropped here, and OnData ignores anything
    // it had passed on.
    request_.Reset();
    // The file is sized by the manifest's length; a server that announces another fails before
    // anything is written.
    if (!has_length || content_length != expected_length) {
        Report(kTransferFailed);
        return;
    }
    // The file stays open: the ranges write through it, never through its name.
    if (!OpenTarget()) {
        FailTarget();
        return;
    }
    // Sizing the file up front lets each range write at its own offsets in any order. A failure
    // ends as kTargetNotCreated.
    if (::ftruncate(fd_, static_cast<off_t>(content_length)) != 0) {
        OnWriteFailed("ftruncate", errno);
        return;
    }
    ranges_started_ = true;
    StartRanges(content_length);
}

void CInetFile::StartRanges(std::uint64_t length) {
    auto ranges = SplitRanges(length);
    // A zero length yields no ranges: the empty, sized file is done at once, and with spans_ still
    // empty no digest is made.
    if (ranges.empty()) {
        Report(kTransferDone);
        return;
    }
    spans_ = ranges;
    hash_.Reset();
    hashed_ = 0;
    hash_failed_ = false;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // If any range cannot start, all of them stop and the transfer ends as
        // kTransferNotStarted.
        if (!ranges_[i].Start(address, this, ranges[i].first, ranges[i].last, fd_)) {
            StopRanges();
            Report(kTransferNotStarted);
            return;
        }
    }
}

void CInetFile::OnData(const char* bytes, std::size_t length) {
    // Bytes from the ranged length-learning GET are neither written nor counted.
    if (ranged_ && !ranges_started_) return;
    if (!ranged_) {
        if (bytes_so_far + length > kMaxWholeLength) {
            Stop();
            Report(kTransferFailed);
            return;
        }
        std::size_t written = 0;
        // Loops because write may take fewer bytes than asked. A zero return is reported as EIO so
        // that a stale errno is not used.
        while (fd_ >= 0 && written < length) {
            ssize_t n = ::write(fd_, bytes + written, length - written);
            if (n <= 0) {
                OnWriteFailed("write", n == 0 ? EIO : errno);
                return;
            }
            written += static_cast<std::size_t>(n);
        }
    }
    // For ranged transfers the range has already written the bytes, so only progress is counted
    // here.
    bytes_so_far += length;
    unreported_ += length;
    // Coalesces progress: a chunk sends messages only when at least kProgressPeriodMs have passed
    // since the last flush.
    if (ml_clock_now_ms() - progress_at_ms_ >= kProgressPeriodMs) FlushProgress();
}

void CInetFile::OnRangeData(std::uint64_t offset, const char* bytes, std::size_t length) {
    if (ranges_started_ && !hash_failed_) {
        // A chunk that continues the hashed prefix is hashed straight from memory. Example:
        // hashed_ 2000 and a 500-byte chunk at 2000 gives hashed_ 2500. Any other chunk is left
        // for HashAhead to read back from the file.
        if (offset == hashed_) {
            hash_failed_ = !hash_.Update(bytes, length);
            hashed_ += length;
        }
        // Lets later ranges that now join the prefix be hashed, at most kHashAheadBytes per chunk.
        HashAhead(kHashAheadBytes);
    }
    OnData(bytes, length);
}

void CInetFile::OnWriteFailed(const char* call, int error) {
    // After the end is reported, later write errors are dropped, so write_failure_ keeps the first
    // cause.
    if (reported_) return;
    write_failure_ =
        fmt::format("{} {}: {} (errno {})", call, MakeTargetName(), std::strerror(error), error);
    FailTarget();
}

void CInetFile::FailTarget() {
    // Only the first ending counts; Stop then Report gives kTargetNotCreated.
    if (reported_) return;
    Stop();
    Report(kTargetNotCreated);
}

void CInetFile::HashAhead(std::uint64_t budget) {
    std::vector<char> buffer;
    for (std::size_t i = 0; i < spans_.size() && budget > 0 && !hash_failed_; ++i) {
        // Spans already wholly hashed are skipped.
        if (hashed_ > spans_[i].last) continue;
        // Hashing stops at what the range has written so far and never past its own span.
        const std::uint64_t end = std::min(ranges_[i].written_end(), spans_[i].last + 1);
        // The 1 MiB buffer is allocated only when there is something to read, and a closed file
        // fails hashing for the rest of the attempt.
        if (buffer.empty() && end > hashed_) {
            hash_failed_ = fd_ < 0;
            buffer.resize(1 << 20);
        }
        while (!hash_failed_ && hashed_ < end && budget > 0) {
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>({end - hashed_, budget, buffer.size()}));
            const ssize_t n = ::pread(fd_, buffer.data(), want, static_cast<off_t>(hashed_));
            hash_failed_ = n <= 0 || !hash_.Update(buffer.data(), static_cast<std::size_t>(n));
            if (hash_failed_) break;
            hashed_ += static_cast<std::uint64_t>(n);
            budget -= static_cast<std::uint64_t>(n);
        }
        // A range still receiving holds back the ranges after it.
        if (hashed_ <= spans_[i].last) break;
    }
}

void CInetFile::FlushProgress() {
    while (unreported_ > 0) {
        // Pieces of at most 0xFFFF fit the 16 bits below kind in wParam. Example: 200000
        // unreported bytes go out as 65535, 65535, 65535 and 3395.
        const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(unreported_, 0xFFFF));
        Post(WM_TRANSFER_PROGRESS, piece);
        unreported_ -= piece;
    }
    progress_at_ms_ = ml_clock_now_ms();
}

void CInetFile::OnComplete(int stage) {
    // Only completion of a body matters; other stages are ignored.
    if (stage != kBodyComplete) return;
    if (ranged_) {
        if (!ranges_started_) return;
        // Each completion checks every range, and the transfer finishes only when all of them are
        // idle.
        for (const auto& range : ranges_)
            if (!range.idle()) return;
        // An unlimited budget hashes whatever remains from the file. The digest is kept only when
        // hashing never failed and reached the last byte; otherwise the result is still
        // kTransferDone, without a digest.
        HashAhead(UINT64_MAX);
        if (!hash_failed_ && !spans_.empty() && hashed_ == spans_.back().last + 1)
            digest_ = hash_.Finish();
        Report(kTransferDone);
        return;
    }
    // The descriptor is closed before the end is posted.
    CloseFile();
    Report(kTransferDone);
}

void CInetFile::OnFail(int) {
    // A failure during Start is reported by Start itself.
    if (starting_) return;
    Stop();
    Report(kTransferFailed);
}

void CInetFile::Report(TransferResult result) {
    // Reports once: later calls return here, which keeps every ending down to a single
    // WM_TRANSFER_DONE.
    if (reported_) return;
    reported_ = true;
    // Flushing first puts all progress before the result.
    FlushProgress();
    // done_ tells the destructor whether to remove the save file.
    done_ = result == kTransferDone;
    if (!done_) RemoveSaved();
    Post(WM_TRANSFER_DONE, result);
}

void CInetFile::Post(std::uint32_t msg, std::uint32_t value) {
    // Without a receiver nothing is posted, but the state still changes.
    if (!receiver) return;
    ml_post(receiver, msg, (static_cast<uintptr_t>(kind) << 16) | value,
            static_cast<intptr_t>(id_));
}

}  // namespace haldor
