// Icon files as the tray and the windows show them: each bitmap kind, its transparency, files of
// several images, and damaged files.
#include "platform/shared/icon_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/shared/icon_file_fixture.h"
#include "runtime/test_folder.h"

namespace platform {
namespace {

using testing::iconFile;
using testing::joinedIconFile;

// Reads a pixel in the same top-down, row-major order that IconImage keeps.
uint32_t at(const IconImage& image, int x, int y) {
    return image.argb[static_cast<size_t>(y) * image.width + x];
}

// A single-image 32-bit file of one colour with no pixel masked.
std::string plain(int w, int h, uint32_t colour) {
    return iconFile(
        w, h, 32, {}, [=](int, int) { return colour; }, [](int, int) { return false; });
}

// Empty unless the file gave exactly one image, so ASSERT_TRUE fails both on nothing and on too
// much.
std::optional<IconImage> only(const std::string& file) {
    std::vector<IconImage> images = decodeIconImages(file);
    if (images.size() != 1) return std::nullopt;
    return images[0];
}

TEST(IconFile, DecodesEachBitmapKindTopRowFirst) {
    // 32 bits: the alpha channel is the transparency.
    auto image = only(iconFile(
        16, 16, 32, {}, [](int, int y) { return y == 0 ? 0xFFFF0000u : 0x8000FF00u; },
        [](int, int) { return false; }));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 16);
    // Row 0 is the top even though the fixture writes it last. The lower rows' alpha of 0x80 makes
    // the decoder ignore the mask and return that value unchanged.
    EXPECT_EQ(at(*image, 3, 0), 0xFFFF0000u);
    EXPECT_EQ(at(*image, 3, 15), 0x8000FF00u);
    // 24 bits: the mask is the transparency.
    image = only(iconFile(
        5, 3, 24, {}, [](int x, int) { return x == 4 ? 0x0000FFu : 0x123456u; },
        [](int x, int) { return x == 0; }));
    ASSERT_TRUE(image);
    // Width 5 at 24 bits is 15 bytes a row, padded to 16, which tests the stride. Column 0 is
    // masked and reads 0.
    EXPECT_EQ(at(*image, 0, 1), 0u);
    EXPECT_EQ(at(*image, 2, 1), 0xFF123456u);
    EXPECT_EQ(at(*image, 4, 2), 0xFF0000FFu);
    // 4 bits with a palette, odd width.
    image = only(iconFile(
        7, 2, 4, {0x000000, 0xFFFFFF, 0x00FF00}, [](int x, int) { return x % 3u; },
        [](int, int y) { return y == 1; }));
    ASSERT_TRUE(image);
    // x % 3 picks palette index 1 at x = 1 and index 2 at x = 5, and each comes back opaque. Seven
    // 4-bit pixels fill one padded word.
    EXPECT_EQ(at(*image, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(*image, 5, 0), 0xFF00FF00u);
    EXPECT_EQ(at(*image, 5, 1), 0u);
}

TEST(IconFile, EveryReadableImageInTheFilesOrderAndTheLargestOfThem) {
    std::string damaged = plain(8, 8, 0xFF000000u);
    // 22 skips the 6-byte header and one 16-byte entry, and 14 more reaches the bitmap header's
    // bits-per-pixel field.
    damaged[22 + 14] = 7;  // 7 bits per pixel
    std::vector<IconImage> images =
        decodeIconImages(joinedIconFile({plain(16, 16, 0xFF0000FFu), damaged,
                                         plain(48, 48, 0xFF00FF00u), plain(32, 32, 0xFFFF0000u)}));
    // The 7-bit image is dropped without stopping the rest, so three of the four remain, in the
    // file's order.
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].width, 16);
    EXPECT_EQ(at(images[0], 15, 15), 0xFF0000FFu);
    EXPECT_EQ(images[1].width, 48);
    EXPECT_EQ(at(images[1], 0, 47), 0xFF00FF00u);
    EXPECT_EQ(images[2].height, 32);
    std::optional<IconImage> largest = largestIcon(images);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->width, 48);
    EXPECT_FALSE(largestIcon({}));

    // Entries that all name the same image: only the first kMaxIconImages are read.
    const std::string image = plain(256, 256, 0xFF123456u).substr(22);
    constexpr uint16_t kEntries = 200;
    std::string many;
    testing::put16(many, 0);
    testing::put16(many, 1);
    testing::put16(many, kEntries);
    for (int i = 0; i < kEntries; ++i) {
        // The entry's first eight bytes are left zero, since the decoder reads only the size and
        // the offset. Every entry points just past the 200 entries.
        many += std::string(8, '\0');
        testing::put32(many, static_cast<uint32_t>(image.size()));
        testing::put32(many, 6 + 16 * kEntries);
    }
    many += image;
    images = decodeIconImages(many);
    ASSERT_EQ(images.size(), kMaxIconImages);
    EXPECT_EQ(at(images.back(), 255, 255), 0xFF123456u);
}

TEST(IconFile, DamagedFilesGiveNothing) {
    std::string good = plain(8, 8, 0xFF000000u);
    ASSERT_EQ(decodeIconImages(good).size(), 1u);
    EXPECT_TRUE(decodeIconImages("").empty());
    // The entry still claims the full size, which now runs past the file's end.
    EXPECT_TRUE(decodeIconImages(good.substr(0, good.size() - 100)).empty());  // pixels cut off
    std::string hugeOffset = good;
    // Byte 18 is the low byte of the offset, which is now 127. The image's 328 bytes from there
    // overrun the 350-byte file.
    hugeOffset[18] = '\x7F';
    EXPECT_TRUE(decodeIconImages(hugeOffset).empty());
    std::string hugeSize = good;
    // Bytes 14 and 15 are the low half of the entry's size, now 65535, far more than the file
    // holds.
    hugeSize[14] = '\xFF';
    hugeSize[15] = '\xFF';
    EXPECT_TRUE(decodeIconImages(hugeSize).empty());
    std::string tooWide = good;
    // Byte 5 of the bitmap header is the width's second byte: 8 + 16 * 256 = 4104, above the limit
    // of 256.
    tooWide[22 + 5] = '\x10';  // 4104 pixels wide
    EXPECT_TRUE(decodeIconImages(tooWide).empty());
    std::string png = good;
    png.replace(22, 8, "\x89PNG\r\n\x1a\n");
    // Only bitmaps are read, so an image that starts with the PNG signature is refused.
    EXPECT_TRUE(decodeIconImages(png).empty());
    // More entries counted than the directory holds.
    std::string tooMany = joinedIconFile({good, good});
    tooMany[4] = '\xFF';
    tooMany[5] = '\xFF';
    // A count of 65535 needs a directory far longer than the file.
    EXPECT_TRUE(decodeIconImages(tooMany).empty());
    std::string cursor = good;
    cursor[2] = 2;  // a cursor file
    // Byte 2 holds the file type, and only type 1 is read.
    EXPECT_TRUE(decodeIconImages(cursor).empty());
}

TEST(IconFile, ReadingAFileSaysWhatFailedWithWhichFile) {
    rt::testing::TestFolder folder;
    const std::string path = folder.path() + "/Lobby.ico";
    std::ofstream(path, std::ios::binary)
        << joinedIconFile({plain(16, 16, 0xFF0000FFu), plain(32, 32, 0xFFFF0000u)});
    morvick::Expected<std::vector<IconImage>> read = readIconFile(path);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->size(), 2u);
    // Backslashes are separators.
    EXPECT_TRUE(readIconFile(folder.path() + "\\Lobby.ico"));

    read = readIconFile("/nonexistent/Lobby.ico");
    ASSERT_FALSE(read);
    // The message quotes the path as it was given.
    EXPECT_EQ(read.error(), "icon file \"/nonexistent/Lobby.ico\" cannot be read");

    std::ofstream(path, std::ios::binary | std::ios::trunc) << "not an icon";
    read = readIconFile(path);
    ASSERT_FALSE(read);
    // Text that is not an icon opens but decodes to no image.
    EXPECT_NE(read.error().find("holds no icon image that can be read"), std::string::npos);

    // A valid file with more than the cap behind it is not read at all.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << plain(16, 16, 0xFF0000FFu) << std::string(kMaxIconFileBytes, '\0');
    read = readIconFile(path);
    ASSERT_FALSE(read);
    // The 16x16 image is valid, but the bytes after it pass the cap, and the size check comes
    // before any decoding.
    EXPECT_NE(read.error().find("is larger than 1048576 bytes"), std::string::npos);
    // A folder fails too, whether at opening or at decoding.
    EXPECT_FALSE(readIconFile(folder.path()));  // a folder
}

TEST(IconFile, ScalesToTheTraysSize) {
    IconImage two{2, 1, {0xFF000001u, 0xFF000002u}};
    IconImage big = scaleIcon(two, 4, 2);
    // Nearest-pixel scaling doubles each pixel: (1, 1) maps back to (0, 0), and (2, 0) maps to (1,
    // 0).
    EXPECT_EQ(at(big, 1, 1), 0xFF000001u);
    EXPECT_EQ(at(big, 2, 0), 0xFF000002u);
    // The fallback fills a whole square buffer, with the disc drawn inside it.
    EXPECT_EQ(fallbackIcon(32).argb.size(), 32u * 32u);
}

}  // namespace
}  // namespace platform
