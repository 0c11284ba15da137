/*
 * FileOutput writes a freshly created file in a held folder through a buffered stdio stream,
 * folding each written byte into an MD5 digest and refusing writes that would dig into a
 * free-space reserve. Progress is an HTTP sink that wraps one FileOutput: prepare takes the
 * announced body length, and each write passes the bytes down and then updates the shared progress
 * record's percentage and speed before putting snapshots on the progress list. prepare is meant to
 * come before the writes, since until then max_ is 0 and the percentage stays 0.
 */
#include "lobby/download/progress.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

#include "lobby/download/game_folder.h"
#include "runtime/io_error.h"
#include "runtime/timer.h"

namespace download {

FileOutput::FileOutput(const morvick::HeldFolder& folder, const std::string& name, int64_t reserve)
    : path_(folder.pathOf(name)), reserve_(reserve) {
    // Whatever sits at the name is unlinked first, so the file created next is a new inode, and a
    // link left at that name never redirects the bytes.
    checked(folder.remove(name));
    morvick::UniqueFd made = checked(folder.createFile(name, 0644));
    // Until fdopen succeeds the descriptor still belongs to made, so on failure it is closed when
    // made goes out of scope; after success the stream owns it and fclose closes it.
    file_ = ::fdopen(made.get(), "wb");
    if (file_ == nullptr) {
        throw rt::IoError("Could not open " + path_ + " for writing: " + std::strerror(errno));
    }
    made.release();
    // Bodies come in pieces of a few KB; write them to disk in larger blocks.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 18);
}

FileOutput::~FileOutput() {
    if (file_ != nullptr) std::fclose(file_);
}

size_t FileOutput::writeBytes(const uint8_t* data, size_t length) {
    if (file_ == nullptr) throw rt::IoError("Could not write " + path_ + ": it is closed");
    // nextRoomCheck_ starts at 0, so the first write always checks; after that the check comes
    // once per kRoomCheckBytes written, for example at 0, then at or after 1 MiB. Each check
    // covers only this write's length.
    if (written_ >= nextRoomCheck_) {
        ensureRoom(static_cast<int64_t>(length));
        nextRoomCheck_ = written_ + kRoomCheckBytes;
    }
    size_t written = std::fwrite(data, 1, length, file_);
    if (written < length) {
        throw rt::IoError("Could not write " + path_ + ": " + std::strerror(errno));
    }
    // Only bytes fully handed to the stream reach the digest and the count; a short write throws
    // first.
    md5_.update(data, written);
    written_ += static_cast<int64_t>(written);
    return written;
}

void FileOutput::ensureRoom(int64_t bytes) {
    if (file_ == nullptr) throw rt::IoError("Could not write " + path_ + ": it is closed");
    struct statvfs disk {};
    if (::fstatvfs(::fileno(file_), &disk) != 0) {
        throw rt::IoError("Could not read the free space for " + path_ + ": " +
                          std::strerror(errno));
    }
    // The free byte count is clamped to INT64_MAX before the cast. Example: 10 MiB free with a 4
    // MiB reserve rejects a 7 MiB request. A reserve larger than the free space rejects every
    // request, even 0 bytes.
    const auto free = static_cast<int64_t>(std::min<unsigned long long>(
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize, INT64_MAX));
    if (bytes > free - reserve_) {
        throw rt::IoError("No room for " + path_ + ": " + std::to_string(bytes) +
                          " more bytes would leave less than the reserve of " +
                          std::to_string(reserve_) + " bytes of the " + std::to_string(free) +
                          " free");
    }
}

void FileOutput::writeByte(uint8_t byte) {
    writeBytes(&byte, 1);
}

void FileOutput::close() {
    if (file_ == nullptr) return;
    // file_ is cleared before the throw, so the destructor never closes the stream twice, and a
    // second close does nothing.
    int failed = std::fclose(file_);
    file_ = nullptr;
    if (failed != 0) throw rt::IoError("Could not close " + path_ + ": " + std::strerror(errno));
}

Progress::Progress(FileOutput& output, ProgressRecord& infoObj, ProgressList& list)
    : infoObj_(infoObj), start_(rt::timeStamp()), o_(output), list_(list) {
    infoObj_.progress = 0;
}

// A positive length checks room for the whole body up front. Length 0 completes at once: progress
// 100, state 2, and one snapshot. A negative length leaves progress at 0.
void Progress::prepare(int64_t length) {
    prepared_ = true;
    if (length > 0) o_.ensureRoom(length);
    infoObj_.state = 1;
    infoObj_.progress = 0;
    max_ = length;
    if (length == 0) {
        infoObj_.progress = 100;
        infoObj_.state = 2;
        infoObj_.speed = 0;
        snapshot();
    }
}

size_t Progress::writeBytes(const uint8_t* data, size_t length) {
    size_t n = o_.writeBytes(data, length);
    bytes(static_cast<int64_t>(n));
    return n;
}

void Progress::writeByte(uint8_t byte) {
    o_.writeByte(byte);
    bytes(1);
}

void Progress::close() {
    o_.close();
}

// Progress is the percentage cur_ * 100 / max_, truncated; for example, 250 of 1000 gives 25. It
// can pass 100 if more bytes arrive than were announced. Speed is in KB/s, cut to one decimal:
// 5120 bytes after 2 s gives 2.5.
void Progress::bytes(int64_t n) {
    cur_ += n;
    infoObj_.progress =
        max_ > 0
            ? static_cast<int32_t>(static_cast<double>(cur_) * 100.0 / static_cast<double>(max_))
            : 0;
    double elapsed = rt::timeStamp() - start_;
    infoObj_.speed = elapsed > 0 ? static_cast<double>(static_cast<int64_t>(
                                       static_cast<double>(cur_) / elapsed / 1024.0 * 10.0)) /
                                       10.0
                                 : 0;
    // Bodies announced under 1024 bytes get a snapshot only at the byte that reaches max_; larger
    // ones get one on every write.
    if (cur_ == max_ || max_ >= 1024) snapshot();
}

void Progress::snapshot() {
    // A snapshot carries whatever the record holds at this moment, ids included.
    list_.put(infoObj_);
}

}  // namespace download
