#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lobby {

// The resource archive: a zip file whose bytes at offsets 0, 3, 6, ... are XORed with 0x5E.
// It is read front to back through the entries' local headers; the central directory is not
// used.
struct ZipEntry {
    std::string fileName;
    std::vector<uint8_t> data;
};

inline constexpr uint8_t kArchiveKey = 0x5E;

// What the reader takes of one archive. Every entry it keeps stays in memory for the program's
// life, so the whole is bounded as well as each entry.
struct ZipLimits {
    // The largest entry, stored or inflated.
    size_t entryBytes = 256u << 20;
    // All kept entries together, duplicates of one name included.
    size_t totalBytes = 512u << 20;
    // Local headers read, kept or skipped: what a zip without its 64-bit extension can list.
    size_t entries = 65535;
};
inline constexpr size_t kZipEntryCap = ZipLimits{}.entryBytes;

// XORs every third byte, from the first, with kArchiveKey (its own inverse).
void xorEveryThirdByte(std::span<uint8_t> bytes);

// Reads every entry of a plain zip archive in archive order, inflating deflated entries, both
// those whose sizes stand in the local header and those whose sizes follow their data. `name`
// only labels errors, which are std::runtime_error naming it and the offset. No entry grows past
// `limits.entryBytes`, and an entry whose sizes stand in its header must inflate to exactly its
// declared size. Such an entry that is unusable (an unknown method, corrupt data, a size over the
// cap or not the declared one) is left out with a trace line and the next one is read; damage
// that hides where the next entry starts fails the whole archive. So does an archive with more
// than `limits.entries` entries, or whose kept entries would together pass `limits.totalBytes`:
// it is refused before the entry that would pass the bound is inflated.
std::vector<ZipEntry> readZipEntries(std::span<const uint8_t> zip, std::string_view name,
                                     const ZipLimits& limits = {});

}  // namespace lobby
