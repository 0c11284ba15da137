/*
 * Holds the owned transfers in a mutex-guarded deque in queue order: Push appends, Pop hands the
 * front one to the caller, and Head, Tail and Find lend raw pointers that the queue still owns.
 */
#include "updater/inet_files.h"

#include <algorithm>

#include "updater/owned_queue.h"

namespace haldor {

void CInetFiles::Push(std::unique_ptr<CInetFile> file) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(file));
}

CInetFile* CInetFiles::Head() {
    std::lock_guard lock(mutex_);
    return files_.empty() ? nullptr : files_.front().get();
}

CInetFile* CInetFiles::Tail() {
    std::lock_guard lock(mutex_);
    return files_.empty() ? nullptr : files_.back().get();
}

std::unique_ptr<CInetFile> CInetFiles::Pop() {
    std::lock_guard lock(mutex_);
    return TakeFront(files_);
}

std::size_t CInetFiles::Count() {
    std::lock_guard lock(mutex_);
    return files_.size();
}

void CInetFiles::Clear() {
    // The transfers are destroyed when gone leaves scope, after the lock has been released.
    std::deque<std::unique_ptr<CInetFile>> gone;
    {
        std::lock_guard lock(mutex_);
        gone.swap(files_);
    }
}

void CInetFiles::StopAll() {
    std::lock_guard lock(mutex_);
    for (const auto& file : files_) file->Stop();
}

void CInetFiles::Remove(CInetFile* file) {
    // Declared before the lock, so the removed transfer is destroyed after unlocking; a pointer
    // not in the queue changes nothing.
    std::unique_ptr<CInetFile> gone;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(files_.begin(), files_.end(),
                           [file](const auto& queued) { return queued.get() == file; });
    if (it == files_.end()) return;
    gone = std::move(*it);
    files_.erase(it);
}

CInetFile* CInetFiles::Find(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    for (const auto& file : files_)
        if (file->id() == id) return file.get();
    return nullptr;
}

}  // namespace haldor
