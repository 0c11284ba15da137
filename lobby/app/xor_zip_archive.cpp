/*
 * Reads a zip archive by walking its local headers front to back, without using the central
 * directory. readZipEntries checks the first signature, then a Reader's readAll decodes each
 * header. An entry whose header carries its sizes goes to readSized; one whose sizes follow its
 * data goes to readStreamed. Both inflate through inflateAt, which caps output while inflating
 * instead of trusting declared sizes. kept_ counts the bytes of kept entries, so left() shrinks as
 * entries are kept, and either path fails the archive before an entry could pass the total bound.
 * xorEveryThirdByte applies or removes the archive's byte mask separately.
 */
#include "lobby/app/xor_zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "runtime/trace.h"

namespace lobby {
namespace {

// Standard zip record signatures and the fixed local header length; flag bit 3 means the sizes are
// written in a descriptor after the data.
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kDataDescriptor = 0x08074b50;
constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint16_t kFlagSizesFollow = 0x0008;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

class Reader {
public:
    Reader(std::span<const uint8_t> zip, std::string_view name, const ZipLimits& limits)
        : zip_(zip), name_(name), limits_(limits) {}

    // Every error names the archive and the offset of the record at fault, so a caller sees which
    // file and where.
    [[noreturn]] void fail(const std::string& what, size_t offset) const {
        throw std::runtime_error("resource archive " + name_ + ": " + what + " at offset " +
                                 std::to_string(offset));
    }
    bool has(size_t offset, size_t length) const {
        // The offset is checked before the subtraction, so offset + length is never computed and
        // cannot overflow.
        return offset <= zip_.size() && length <= zip_.size() - offset;
    }
    uint16_t u16(size_t offset) const {
        if (!has(offset, 2)) fail("truncated header", offset);
        // Zip fields are little-endian: the low byte comes first.
        return static_cast<uint16_t>(zip_[offset] | zip_[offset + 1] << 8);
    }
    uint32_t u32(size_t offset) const {
        if (!has(offset, 4)) fail("truncated header", offset);
        return static_cast<uint32_t>(zip_[offset]) | static_cast<uint32_t>(zip_[offset + 1]) << 8 |
               static_cast<uint32_t>(zip_[offset + 2]) << 16 |
               static_cast<uint32_t>(zip_[offset + 3]) << 24;
    }

    // Inflates raw deflate data from `offset`, reading at most `available` bytes and writing at
    // most `limit` (room for which is taken at once when the size is `known`); sets `consumed` to
    // the length of the compressed stream. Empty with `why` set when the data is corrupt or would
    // inflate past the limit (then `overLimit` is set).
    std::optional<std::vector<uint8_t>> inflateAt(size_t offset, size_t available, size_t limit,
                                                  bool known, size_t& consumed, std::string& why,
                                                  bool& overLimit) const {
        z_stream z{};
        // A negative window size selects raw deflate without a zlib header, which is how zip
        // stores entries.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) fail("cannot start inflating", offset);
        std::vector<uint8_t> out;
        // A known size is reserved once. For a streamed entry the limit is only a cap, so the
        // buffer grows as data arrives.
        if (known) out.reserve(limit);
        uint8_t chunk[16384];
        z.next_in = const_cast<Bytef*>(zip_.data() + offset);
        int rc = Z_OK;
        size_t left = available;
        // Loops while inflate makes progress. Z_STREAM_END is success; any other code ends the
        // loop and is reported below as corrupt data.
        while (rc == Z_OK) {
            if (z.avail_in == 0 && left > 0) {
                // avail_in is a uInt, so `available` is fed in pieces of at most 1 GiB, and `left`
                // tracks what has not yet been handed over.
                z.avail_in = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
                left -= z.avail_in;
            }
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            rc = inflate(&z, Z_NO_FLUSH);
            const size_t produced = sizeof chunk - z.avail_out;
            // Checked before appending, so out.size() never passes `limit`. For example, with
            // limit 10, 8 bytes out and 5 produced, 5 > 2 refuses the entry.
            if (produced > limit - out.size()) {
                inflateEnd(&z);
                why = "inflates to more than " + std::to_string(limit) + " bytes";
                overLimit = true;
                return std::nullopt;
            }
            out.insert(out.end(), chunk, chunk + produced);
            if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0) break;
        }
        // total_in marks where the deflate stream ended; streamed entries use it to find their
        // descriptor.
        consumed = z.total_in;
        inflateEnd(&z);
        if (rc != Z_STREAM_END) {
            why = "holds corrupt deflated data";
            return std::nullopt;
        }
        return out;
    }

    std::vector<ZipEntry> readAll() {
        std::vector<ZipEntry> entries;
        size_t at = 0;
        size_t headers = 0;
        // Stops at the first record that is not a local header, such as the central directory, or
        // when fewer than 4 bytes remain.
        while (has(at, 4) && u32(at) == kLocalHeader) {
            const size_t headerAt = at;
            // Counted before the entry is read, so skipped entries count towards the limit too.
            if (++headers > limits_.entries) {
                fail("holds more than " + std::to_string(limits_.entries) + " entries", at);
            }
            if (!has(at, kLocalHeaderSize)) fail("truncated local header", at);
            const uint16_t flags = u16(at + 6);
            const uint16_t method = u16(at + 8);
            const size_t compressed = u32(at + 18);
            const size_t plain = u32(at + 22);
            const size_t nameLength = u16(at + 26);
            const size_t extraLength = u16(at + 28);
            const size_t nameAt = at + kLocalHeaderSize;
            // Both lengths are 16-bit, so their sum cannot overflow.
            if (!has(nameAt, nameLength + extraLength)) fail("truncated entry name", nameAt);
            ZipEntry entry;
            entry.fileName.assign(reinterpret_cast<const char*>(zip_.data() + nameAt), nameLength);
            const size_t dataAt = nameAt + nameLength + extraLength;
            if ((flags & kFlagSizesFollow) != 0) {
                at = readStreamed(entry, method, headerAt, dataAt);
                kept_ += entry.data.size();
                entries.push_back(std::move(entry));
                continue;
            }
            if (!has(dataAt, compressed)) fail("truncated data of " + entry.fileName, dataAt);
            // The next header's position is set before the data is read, so a skipped entry still
            // leaves the reader at the next entry.
            at = dataAt + compressed;
            if (std::optional<std::string> why =
                    readSized(entry, method, dataAt, compressed, plain, headerAt)) {
                RT_TRACE("resource archive " + name_ + ": entry " + entry.fileName + " at offset " +
                         std::to_string(headerAt) + " skipped: " + *why);
                continue;
            }
            kept_ += entry.data.size();
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    // Reads the data of an entry whose sizes follow its data: the data's end is known only once it
    // has been inflated. Answers where the next header starts; fails the archive when the entry
    // is unusable.
    size_t readStreamed(ZipEntry& entry, uint16_t method, size_t headerAt, size_t dataAt) const {
        // Only deflate data marks its own end; without sizes, a stored entry's end cannot be
        // found, so any other method fails the archive.
        if (method != kDeflated) {
            fail("unsupported method " + std::to_string(method) + " of " + entry.fileName,
                 headerAt);
        }
        size_t consumed = 0;
        std::string why;
        bool overLimit = false;
        // The cap is the smaller of the entry cap and what the total bound still allows.
        const size_t limit = std::min(limits_.entryBytes, left());
        std::optional<std::vector<uint8_t>> data =
            inflateAt(dataAt, zip_.size() - dataAt, limit, false, consumed, why, overLimit);
        // Passing a limit that came from the total bound is reported as the total failure, and
        // passing the entry cap as this entry's own error.
        if (!data && overLimit && limit < limits_.entryBytes) failTotal(headerAt);
        if (!data) fail(entry.fileName + " " + why, dataAt);
        entry.data = std::move(*data);
        const size_t end = dataAt + consumed;
        // A descriptor with its optional signature takes 16 bytes (signature, CRC, two sizes), and
        // 12 without it. A stream ending at 100 followed by the signature puts the next header at
        // 116.
        return end + (has(end, 4) && u32(end) == kDataDescriptor ? 16 : 12);
    }

    // Reads the data of an entry whose sizes stand in its header; the reason when the entry is
    // unusable. Fails the archive when the entry would take the kept entries past their bound.
    std::optional<std::string> readSized(ZipEntry& entry, uint16_t method, size_t dataAt,
                                         size_t compressed, size_t plain, size_t headerAt) const {
        if (method == kStored) {
            // Stored data is kept as it stands: over the entry cap it is skipped, and over what
            // the total still allows it fails the archive.
            if (compressed > limits_.entryBytes) return "it is larger than the cap";
            if (compressed > left()) failTotal(headerAt);
            entry.data.assign(zip_.begin() + dataAt, zip_.begin() + dataAt + compressed);
            return std::nullopt;
        }
        if (method != kDeflated) return "unsupported method " + std::to_string(method);
        // The declared size is checked before inflating, so a claim like 0xFFFFFFFF is skipped
        // without reserving memory.
        if (plain > limits_.entryBytes) {
            return "it declares " + std::to_string(plain) + " bytes, more than the cap";
        }
        if (plain > left()) failTotal(headerAt);
        size_t consumed = 0;
        std::string why;
        bool overLimit = false;
        std::optional<std::vector<uint8_t>> data =
            inflateAt(dataAt, compressed, plain, true, consumed, why, overLimit);
        if (!data) return "it " + why;
        if (data->size() != plain) {
            return "it inflates to " + std::to_string(data->size()) + " bytes, not the declared " +
                   std::to_string(plain);
        }
        entry.data = std::move(*data);
        return std::nullopt;
    }

private:
    // What the kept entries may still take.
    size_t left() const { return limits_.totalBytes - std::min(kept_, limits_.totalBytes); }
    [[noreturn]] void failTotal(size_t headerAt) const {
        fail("its entries inflate to more than " + std::to_string(limits_.totalBytes) +
                 " bytes in all",
             headerAt);
    }

    std::span<const uint8_t> zip_;
    std::string name_;
    ZipLimits limits_;
    size_t kept_ = 0;
};

}  // namespace

void xorEveryThirdByte(std::span<uint8_t> bytes) {
    // Offsets 0, 3, 6, ... only; applying it twice restores the bytes.
    for (size_t i = 0; i < bytes.size(); i += 3) bytes[i] ^= kArchiveKey;
}

std::vector<ZipEntry> readZipEntries(std::span<const uint8_t> zip, std::string_view name,
                                     const ZipLimits& limits) {
    Reader reader(zip, name, limits);
    // Fewer than 4 bytes cannot hold a signature.
    if (zip.size() < 4) reader.fail("not a zip archive", 0);
    const uint32_t signature = reader.u32(0);
    // An end-of-directory record alone is an empty archive; readAll then finds no local header and
    // returns no entries.
    if (signature != kLocalHeader && signature != kEndOfDirectory) {
        reader.fail("not a zip archive", 0);
    }
    return reader.readAll();
}

}  // namespace lobby
