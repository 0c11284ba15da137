/*
 * Tests readZipEntries and the byte mask on archives built in memory by ZipWriter. The writer lays
 * out local headers, names and data as stored, deflated or streamed entries, the last followed by
 * a data descriptor. A central-directory signature after the entries stops the reader. The tests
 * cover reading in order, the XOR mask, damaged entries skipped while the rest are read, the total
 * and count bounds, a compact archive of huge zero entries, truncated streamed data, and errors
 * that name the archive. The bound tests compare the exact message, including the offset of the
 * header at which the bound was passed.
 */
#include "lobby/app/xor_zip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lobby {
namespace {

// Builds zip archives the way archivers lay them out: local header, name, data, and for
// streamed entries a data descriptor after the data.
class ZipWriter {
public:
    enum class Mode { Stored, Deflated, DeflatedStreamed };

    // Deflated modes compress the content, and the CRC is always taken over the plain content. A
    // streamed entry writes zero CRC and sizes in its header and repeats them in a signed
    // descriptor after its data.
    void add(const std::string& name, const std::string& content, Mode mode) {
        std::vector<uint8_t> data(content.begin(), content.end());
        if (mode != Mode::Stored) data = deflateRaw(data);
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
        const bool streamed = mode == Mode::DeflatedStreamed;
        // Thirty header bytes in order: signature, version 20, flags, method, time, date, CRC,
        // compressed size, plain size, name length and extra length. These are the offsets the
        // reader decodes.
        u32(0x04034b50);
        u16(20);
        u16(streamed ? 0x0008 : 0);
        u16(mode == Mode::Stored ? 0 : 8);
        u16(0);
        u16(0);
        u32(streamed ? 0 : crc);
        u32(streamed ? 0 : static_cast<uint32_t>(data.size()));
        u32(streamed ? 0 : static_cast<uint32_t>(content.size()));
        u16(static_cast<uint16_t>(name.size()));
        u16(0);
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.insert(bytes.end(), data.begin(), data.end());
        if (streamed) {
            u32(0x08074b50);
            u32(crc);
            u32(static_cast<uint32_t>(data.size()));
            u32(static_cast<uint32_t>(content.size()));
        }
    }
    // A deflated entry of `size` zero bytes, its sizes in the header, from data deflated once.
    void addZeros(const std::string& name, const std::vector<uint8_t>& deflated, uint32_t size) {
        u32(0x04034b50);
        u16(20);
        u16(0);
        u16(8);
        u16(0);
        u16(0);
        u32(0);
        u32(static_cast<uint32_t>(deflated.size()));
        u32(size);
        u16(static_cast<uint16_t>(name.size()));
        u16(0);
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.insert(bytes.end(), deflated.begin(), deflated.end());
    }
    // Raw deflate data of `size` zero bytes, deflated a piece at a time.
    static std::vector<uint8_t> deflatedZeros(size_t size) {
        z_stream z{};
        EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        // The same 1 MiB block of zeros is fed repeatedly, so a 200 MiB entry never needs a buffer
        // of that size.
        const std::vector<uint8_t> zeros(1 << 20);
        std::vector<uint8_t> out;
        uint8_t chunk[65536];
        size_t left = size;
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            const size_t piece = std::min(left, zeros.size());
            z.next_in = const_cast<Bytef*>(zeros.data());
            z.avail_in = static_cast<uInt>(piece);
            left -= piece;
            do {
                z.next_out = chunk;
                z.avail_out = sizeof chunk;
                // Z_FINISH is passed only once all input has been handed over. The inner loop
                // drains output until deflate leaves room in the chunk, which means it has taken
                // all the current input.
                rc = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
                out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        return out;
    }
    // A central directory stand-in: the reader stops at the first non-local header.
    void finish() { u32(0x02014b50); }

    std::vector<uint8_t> bytes;

private:
    static std::vector<uint8_t> deflateRaw(const std::vector<uint8_t>& in) {
        z_stream z{};
        EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        // deflateBound sizes the buffer so that a single Z_FINISH call completes the stream.
        std::vector<uint8_t> out(deflateBound(&z, in.size()));
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }
    void u16(uint16_t v) {
        // Little-endian: low byte first, as zip requires.
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
};

std::string text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(XorZipArchive, ReadsStoredDeflatedAndStreamedEntriesInOrder) {
    const std::string page(5000, 'x');
    const std::string script = "function init() { return '<b>&amp;</b>'; }\n";
    ZipWriter zip;
    zip.add("Lobby.HTML", page, ZipWriter::Mode::Deflated);
    zip.add("js/app.js", script, ZipWriter::Mode::DeflatedStreamed);
    // The binary content includes a NUL byte, which must survive both storing and reading.
    zip.add("img/a.png", std::string("\x89PNG\0\1", 6), ZipWriter::Mode::Stored);
    // An empty streamed entry still carries a deflate stream and a descriptor, and must read as
    // empty data.
    zip.add("empty.txt", "", ZipWriter::Mode::DeflatedStreamed);
    zip.finish();

    const std::vector<ZipEntry> entries = readZipEntries(zip.bytes, "resource.pak");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].fileName, "Lobby.HTML");
    // Names keep their letter case exactly as written.
    EXPECT_EQ(text(entries[0].data), page);
    EXPECT_EQ(entries[1].fileName, "js/app.js");
    EXPECT_EQ(text(entries[1].data), script);
    EXPECT_EQ(text(entries[2].data), std::string("\x89PNG\0\1", 6));
    EXPECT_TRUE(entries[3].data.empty());
}

TEST(XorZipArchive, EveryThirdByteXorIsItsOwnInverseAndLeavesTheOthers) {
    ZipWriter zip;
    zip.add("a.html", "<html>hello</html>", ZipWriter::Mode::Deflated);
    zip.finish();
    std::vector<uint8_t> scrambled = zip.bytes;
    xorEveryThirdByte(scrambled);
    for (size_t i = 0; i < scrambled.size(); ++i) {
        // Only bytes whose offset is a multiple of 3 change; every other byte is left as written.
        EXPECT_EQ(scrambled[i], i % 3 == 0 ? zip.bytes[i] ^ kArchiveKey : zip.bytes[i]) << i;
    }
    // Offset 0 is masked, so the first signature is no longer a zip signature and the scrambled
    // archive is refused.
    EXPECT_THROW(readZipEntries(scrambled, "resource.pak"), std::runtime_error);
    xorEveryThirdByte(scrambled);
    EXPECT_EQ(text(readZipEntries(scrambled, "resource.pak")[0].data), "<html>hello</html>");
}

// Patches a 32-bit little-endian field of the archive.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(XorZipArchive, UnusableEntriesAreLeftOutAndTheRestRead) {
    // 100000 repeated bytes deflate to a small stream, so a declared size of 10 is passed at once
    // while inflating.
    const std::string big(100000, 'z');
    // Header fields of the first entry: method at 8, compressed size at 18, plain size at 22.
    const auto archiveWith = [&](const std::function<void(std::vector<uint8_t>&)>& damage) {
        ZipWriter zip;
        zip.add("bad.html", big, ZipWriter::Mode::Deflated);
        zip.add("good.html", "<p>ok</p>", ZipWriter::Mode::Deflated);
        zip.finish();
        damage(zip.bytes);
        return zip.bytes;
    };
    const std::vector<std::function<void(std::vector<uint8_t>&)>> damages = {
        // Claims 4 GB: never allocated.
        [](std::vector<uint8_t>& b) { put32(b, 22, 0xFFFFFFFFu); },
        // Inflates far past what it declares.
        [](std::vector<uint8_t>& b) { put32(b, 22, 10); },
        // Inflates to less than it declares.
        [&](std::vector<uint8_t>& b) { put32(b, 22, static_cast<uint32_t>(big.size() + 1)); },
        // An unknown method.
        [](std::vector<uint8_t>& b) { b[8] = 99; },
        // Corrupt deflated data.
        [](std::vector<uint8_t>& b) { b[30 + 8] = 0xFF; },
    };
    // Each damage touches only the first entry and leaves its compressed size intact, so the
    // reader still finds good.html. The trace must name the skipped entry and its header offset,
    // 0.
    for (size_t i = 0; i < damages.size(); ++i) {
        testing::internal::CaptureStdout();
        const std::vector<ZipEntry> entries = readZipEntries(archiveWith(damages[i]), "x.pak");
        const std::string trace = testing::internal::GetCapturedStdout();
        ASSERT_EQ(entries.size(), 1u) << i;
        EXPECT_EQ(entries[0].fileName, "good.html") << i;
        EXPECT_EQ(text(entries[0].data), "<p>ok</p>") << i;
        EXPECT_NE(trace.find("x.pak: entry bad.html at offset 0 skipped"), std::string::npos)
            << i << ": " << trace;
    }
}

// The error of reading `zip` with `limits`; empty when it reads.
std::string refusal(const std::vector<uint8_t>& zip, const ZipLimits& limits) {
    try {
        readZipEntries(zip, "bomb.pak", limits);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

TEST(XorZipArchive, TheEntriesTogetherAreBoundedWhateverTheirKindOrName) {
    // With an entry cap of 1000 and a total of 2500, two kept 1000-byte entries leave 500. The
    // third is then refused: stored or deflated by its size against left(), streamed because its
    // limit becomes 500 and the inflated 1000 passes it.
    const ZipLimits limits{.entryBytes = 1000, .totalBytes = 2500, .entries = 100};
    const std::string page(1000, 'p');
    for (const ZipWriter::Mode mode :
         {ZipWriter::Mode::Stored, ZipWriter::Mode::Deflated, ZipWriter::Mode::DeflatedStreamed}) {
        // Three entries of one name: each within its cap, the third past the whole.
        ZipWriter zip;
        zip.add("a.html", page, mode);
        zip.add("a.html", page, mode);
        const size_t third = zip.bytes.size();
        zip.add("a.html", page, mode);
        zip.finish();
        EXPECT_EQ(refusal(zip.bytes, limits),
                  "resource archive bomb.pak: its entries inflate to more than 2500 bytes in all "
                  "at offset " +
                      std::to_string(third))
            << static_cast<int>(mode);
    }
    // Exactly the bound reads; skipped entries do not count towards it.
    ZipWriter zip;
    zip.add("a.html", page, ZipWriter::Mode::Deflated);
    zip.add("b.html", page, ZipWriter::Mode::DeflatedStreamed);
    zip.add("skipped.html", page + page, ZipWriter::Mode::Deflated);
    zip.add("c.html", std::string(500, 'c'), ZipWriter::Mode::Stored);
    zip.finish();
    testing::internal::CaptureStdout();
    const std::vector<ZipEntry> entries = readZipEntries(zip.bytes, "bomb.pak", limits);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(entries.size(), 3u);
}

TEST(XorZipArchive, TheEntryCountIsBoundedSkippedEntriesIncluded) {
    const ZipLimits limits{.entryBytes = 10, .totalBytes = 100, .entries = 3};
    ZipWriter zip;
    zip.add("a", "", ZipWriter::Mode::Stored);
    // Eleven bytes pass the entry cap of 10, so this entry is skipped, yet it still counts as the
    // second of the three headers allowed.
    zip.add("too-big", std::string(11, 'x'), ZipWriter::Mode::Stored);
    zip.add("b", "", ZipWriter::Mode::Stored);
    testing::internal::CaptureStdout();
    EXPECT_EQ(refusal(zip.bytes, limits), "");
    const size_t fourth = zip.bytes.size();
    // No finish() is written: the reader stops when fewer than 4 bytes remain. The fourth header
    // fails at its own offset.
    zip.add("c", "", ZipWriter::Mode::Stored);
    EXPECT_EQ(refusal(zip.bytes, limits),
              "resource archive bomb.pak: holds more than 3 entries "
              "at offset " +
                  std::to_string(fourth));
    testing::internal::GetCapturedStdout();

    // The default: what a zip without its 64-bit extension can list, and not one more.
    ZipWriter many;
    // 65535 empty stored entries read; the one added after them is refused.
    for (size_t i = 0; i < ZipLimits{}.entries; ++i) many.add("e", "", ZipWriter::Mode::Stored);
    EXPECT_EQ(readZipEntries(many.bytes, "many.pak").size(), ZipLimits{}.entries);
    many.add("e", "", ZipWriter::Mode::Stored);
    EXPECT_NE(refusal(many.bytes, ZipLimits{}).find("holds more than 65535 entries"),
              std::string::npos);
}

TEST(XorZipArchive, AnArchiveOfLargeEntriesIsRefusedBeforeItFillsMemory) {
    // A small archive of three 200 MB entries of zeros: each within the entry cap, together past
    // the default bound; the third is refused before it is inflated.
    const uint32_t size = 200u << 20;
    const std::vector<uint8_t> zeros = ZipWriter::deflatedZeros(size);
    ZipWriter zip;
    for (const char* name : {"a.swf", "b.swf", "c.swf"}) zip.addZeros(name, zeros, size);
    zip.finish();
    // The whole archive stays under 1 MiB, even though it declares 600 MiB of entries.
    EXPECT_LT(zip.bytes.size(), 1u << 20);
    EXPECT_NE(refusal(zip.bytes, ZipLimits{}).find("inflate to more than 536870912 bytes in all"),
              std::string::npos);
}

TEST(XorZipArchive, AStreamedEntryIsReadNoFurtherThanItsArchive) {
    ZipWriter zip;
    zip.add("a.html", std::string(5000, 'a'), ZipWriter::Mode::DeflatedStreamed);
    // The stream's end and the descriptor are cut off: the data runs out first.
    std::vector<uint8_t> cut(zip.bytes.begin(), zip.bytes.end() - 20);
    EXPECT_THROW(readZipEntries(cut, "cut.pak"), std::runtime_error);
}

TEST(XorZipArchive, DamagedArchivesFailNamingTheArchive) {
    ZipWriter zip;
    zip.add("a.html", std::string(300, 'a'), ZipWriter::Mode::DeflatedStreamed);
    // Forty bytes hold the 30-byte header, the 6-byte name and 4 bytes of data; the streamed entry
    // cannot be inflated, and the error must name the archive.
    std::vector<uint8_t> truncated(zip.bytes.begin(), zip.bytes.begin() + 40);
    try {
        readZipEntries(truncated, "broken.pak");
        FAIL() << "a truncated archive was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("broken.pak"), std::string::npos) << e.what();
    }
    // The first 4 bytes of this text are not a zip signature, so it is refused at once.
    const std::string notZip = "<html></html>";
    EXPECT_THROW(readZipEntries({reinterpret_cast<const uint8_t*>(notZip.data()), notZip.size()},
                                "page.pak"),
                 std::runtime_error);
}

}  // namespace
}  // namespace lobby
