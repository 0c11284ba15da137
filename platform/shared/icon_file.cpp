#include "platform/shared/icon_file.h"

#include <fstream>
#include <string_view>

#include "platform/shared/platform_log.h"

namespace platform {
namespace {

constexpr size_t kEntrySize = 16;
constexpr size_t kInfoSize = 40;
// Bounding both sides keeps width * height and rowBytes * height small: at most 256 by 256 pixels.
constexpr int kMaxSide = 256;

// Little-endian, as icon files store numbers: bytes 01 02 03 04 read as 0x04030201. Callers check
// that at + 3 lies inside b.
uint32_t read32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t read16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 static_cast<unsigned char>(b[at + 1]) << 8);
}

// One image at [offset, offset + size) of the file. Entries may all name the same bytes, so an
// image is read in place, never copied.
std::optional<IconImage> decodeBitmap(std::string_view file, size_t offset, size_t size) {
    // The size test is written as a subtraction so offset + size cannot wrap, and the offset test
    // before it keeps that subtraction from going negative.
    if (offset > file.size() || size > file.size() - offset || size < kInfoSize) return {};
    std::string_view b = file.substr(offset, size);
    // The first field is the header's own length, and the palette or the pixels start right after
    // it, so it must fit inside the image.
    if (read32(b, 0) < kInfoSize || read32(b, 0) > b.size()) return {};
    int32_t width = static_cast<int32_t>(read32(b, 4));
    // The header's height counts the colour rows and the mask rows together, so it must be even
    // and is halved: 32 on disk means 16 rows.
    int32_t doubled = static_cast<int32_t>(read32(b, 8));
    int bits = read16(b, 14);
    if (width <= 0 || width > kMaxSide || doubled <= 0 || doubled > 2 * kMaxSide ||
        doubled % 2 != 0 || read32(b, 16) != 0) {
        return {};
    }
    int height = doubled / 2;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};
    size_t at = read32(b, 0);
    std::vector<uint32_t> palette;
    if (bits <= 8) {
        size_t colours = read32(b, 32);
        if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
        if (colours * 4 > b.size() - at) return {};
        // Palette entries are stored as blue, green, red, unused, so one little-endian read gives
        // 0x00RRGGBB once the top byte is masked off. A colour count of zero or above 1 << bits
        // means a full palette, for example 16 entries at 4 bits.
        for (size_t i = 0; i < colours; ++i) palette.push_back(read32(b, at + 4 * i) & 0xFFFFFF);
        at += colours * 4;
    }
    // Rows are padded to whole 4-byte words. Seven pixels at 4 bits are 28 bits, so (28 + 31) / 32
    // = 1 word, which is 4 bytes. Mask rows follow the same rule at 1 bit per pixel.
    size_t rowBytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    size_t maskRow = ((static_cast<size_t>(width) + 31) / 32) * 4;
    size_t pixelsEnd = at + rowBytes * height;
    if (pixelsEnd > b.size()) return {};
    // Some 32-bit images leave the mask out and carry their transparency in the alpha alone.
    bool hasMask = pixelsEnd + maskRow * height <= b.size();
    IconImage image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        size_t row = at + rowBytes * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            if (bits == 32) {
                pixel = read32(b, row + 4 * x);
                // The second pass has to see the whole image before it can choose between using
                // the alpha and using the mask.
                anyAlpha = anyAlpha || (pixel >> 24) != 0;
            } else if (bits == 24) {
                size_t p = row + 3 * x;
                pixel = 0xFF000000u | static_cast<unsigned char>(b[p]) |
                        static_cast<unsigned char>(b[p + 1]) << 8 |
                        static_cast<unsigned char>(b[p + 2]) << 16;
            } else {
                size_t bit = static_cast<size_t>(x) * bits;
                unsigned byte = static_cast<unsigned char>(b[row + bit / 8]);
                // The first pixel of a byte sits in its highest bits. At 4 bits, x = 5 is bit 20:
                // byte 2, shift 8 - 4 - 4 = 0, so the low nibble. An index past a short palette
                // gives a transparent pixel.
                unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                pixel = index < palette.size() ? 0xFF000000u | palette[index] : 0;
            }
            image.argb[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t& pixel = image.argb[static_cast<size_t>(y) * width + x];
            // A 32-bit image with any non-zero alpha keeps its alpha as it is and ignores the
            // mask. One whose alpha is all zero is made opaque first and is then masked like the
            // other depths.
            if (bits == 32 && anyAlpha) continue;
            if (bits == 32) pixel |= 0xFF000000u;
            if (!hasMask) continue;
            unsigned byte = static_cast<unsigned char>(
                b[pixelsEnd + maskRow * (height - 1 - y) + static_cast<size_t>(x) / 8]);
            if (byte & (0x80u >> (x % 8))) pixel = 0;
        }
    }
    return image;
}

}  // namespace

std::vector<IconImage> decodeIconImages(const std::string& file) {
    std::vector<IconImage> images;
    if (file.size() < 6 || read16(file, 0) != 0 || read16(file, 2) != 1) return images;
    size_t count = read16(file, 4);
    // The count is at most 65535, so 6 + count * 16 cannot overflow. A directory longer than the
    // file gives no images.
    if (6 + count * kEntrySize > file.size()) return images;
    for (size_t i = 0; i < count; ++i) {
        size_t entry = 6 + i * kEntrySize;
        std::optional<IconImage> image =
            decodeBitmap(file, read32(file, entry + 12), read32(file, entry + 8));
        if (image) images.push_back(std::move(*image));
        // Only images that decode count toward the cap, so damaged entries do not use it up.
        if (images.size() == kMaxIconImages) break;
    }
    return images;
}

// The vector is taken by value so the winner can be moved out. The strict > keeps the first of
// equal areas.
std::optional<IconImage> largestIcon(std::vector<IconImage> images) {
    std::optional<IconImage> best;
    for (IconImage& image : images) {
        if (!best || image.width * image.height > best->width * best->height) {
            best = std::move(image);
        }
    }
    return best;
}

morvick::Expected<std::vector<IconImage>> readIconFile(const std::string& given) {
    std::string path = given;
    for (char& c : path) c = c == '\\' ? '/' : c;
    std::ifstream in(path, std::ios::binary);
    if (!in) return morvick::fail("icon file " + quoted(path) + " cannot be read");
    // One byte beyond the cap tells a file that is too large.
    std::string bytes(kMaxIconFileBytes + 1, '\0');
    // Asking for one byte more than the cap is what tells a file of exactly kMaxIconFileBytes from
    // a larger one. gcount gives the count really read, and a shorter file just ends early.
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() > kMaxIconFileBytes) {
        return morvick::fail("icon file " + quoted(path) + " is larger than " +
                             std::to_string(kMaxIconFileBytes) + " bytes");
    }
    std::vector<IconImage> images = decodeIconImages(bytes);
    if (images.empty()) {
        return morvick::fail("icon file " + quoted(path) + " holds no icon image that can be read");
    }
    return images;
}

IconImage fallbackIcon(int size) {
    IconImage image{size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size)};
    // Fills a disc of radius r - 1, testing each pixel's centre. At size 32, r is 16: pixel (0, 0)
    // has a squared distance of 480.5 against 225 and stays transparent, while pixel (16, 16) has
    // 0.5 and is filled.
    double r = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double dx = x + 0.5 - r, dy = y + 0.5 - r;
            bool inside = dx * dx + dy * dy <= (r - 1) * (r - 1);
            image.argb[static_cast<size_t>(y) * size + x] = inside ? 0xFF2E7DD7u : 0;
        }
    }
    return image;
}

IconImage scaleIcon(const IconImage& image, int width, int height) {
    IconImage out{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    // An empty source gives an all-zero image of the requested size, and the index below is never
    // reached for it.
    if (image.width <= 0 || image.height <= 0) return out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Nearest pixel by integer division. Widening 2 to 4, x = 1 maps to 1 * 2 / 4 = 0 and
            // x = 2 maps to 1, so each source pixel repeats twice.
            int sx = x * image.width / width;
            int sy = y * image.height / height;
            out.argb[static_cast<size_t>(y) * width + x] =
                image.argb[static_cast<size_t>(sy) * image.width + sx];
        }
    }
    return out;
}

}  // namespace platform
