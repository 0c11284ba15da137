/*
 * Tests the PNG reader and its helpers against files built here by hand with zlib. The local
 * encoder writes a valid PNG that cycles through all five row filters and splits the compressed
 * data over two IDAT chunks, so decodePng must undo every filter and join the chunks. Further
 * cases cover a round trip through encodePng, the byte order rgbImage takes, the colour counts,
 * and refusal of a wrong signature, a truncated file and a 16-bit depth.
 */
#include "lobby/e2e/png_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

namespace e2e {
namespace {

// Writes v as four bytes, most significant first, which is how PNG stores chunk lengths, sizes and
// CRCs.
void putBigEndian(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// The length counts the data alone, while the CRC-32 covers the type and the data but not the
// length.
void chunk(std::string& out, const std::string& type, const std::string& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string body = type + data;
    out += body;
    putBigEndian(out, static_cast<uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The value a PNG filter subtracts from a byte: a is the byte to the left, b the one above, c the
// one above-left, each 0 outside the image. Type 4 (Paeth) picks whichever of a, b, c is nearest p
// = a + b - c, with ties going to a, then b. Example: a=10, b=20, c=15 gives p=15, pa=5, pb=5,
// pc=0, so c.
int predictor(int filter, int a, int b, int c) {
    switch (filter) {
        case 1:
            return a;
        case 2:
            return b;
        case 3:
            return (a + b) / 2;
        case 4: {
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        }
        default:
            return 0;
    }
}

// Encodes pixels (0xRRGGBB) with row y filtered by filter type y % 5, as an encoder may choose.
std::string encode(int width, int height, const std::vector<uint32_t>& pixels, bool alpha) {
    // stride is one row's bytes without its filter byte: 7 pixels of RGBA give 28.
    const size_t bpp = alpha ? 4 : 3, stride = width * bpp;
    std::vector<unsigned char> rows(stride * height);
    for (int i = 0; i < width * height; ++i) {
        unsigned char* px = &rows[i * bpp];
        px[0] = pixels[i] >> 16, px[1] = pixels[i] >> 8, px[2] = pixels[i];
        if (alpha) px[3] = 255;
    }
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // With 10 rows the filters run 0,1,2,3,4,0,…, so every type is used at least once, and Sub
        // is also tried on row 0, where b and c are 0.
        const int filter = y % 5;
        raw.push_back(static_cast<char>(filter));
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= bpp ? rows[y * stride + i - bpp] : 0;
            const int b = y > 0 ? rows[(y - 1) * stride + i] : 0;
            const int c = y > 0 && i >= bpp ? rows[(y - 1) * stride + i - bpp] : 0;
            // The difference is kept modulo 256 by the char cast, and a decoder must add it back
            // the same way.
            raw.push_back(static_cast<char>(rows[y * stride + i] - predictor(filter, a, b, c)));
        }
    }
    std::string compressed(compressBound(raw.size()), '\0');
    uLongf size = compressed.size();
    compress(reinterpret_cast<Bytef*>(compressed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    compressed.resize(size);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then compression, filter and interlace all 0,
    // making the 13-byte header.
    header += std::string{8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0};
    chunk(out, "IHDR", header);
    // Two image-data chunks: the decoder must join them.
    chunk(out, "IDAT", compressed.substr(0, compressed.size() / 2));
    chunk(out, "IDAT", compressed.substr(compressed.size() / 2));
    chunk(out, "IEND", "");
    return out;
}

std::vector<uint32_t> gradient(int width, int height) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The three channels vary with x, y and x*y, so neighbouring bytes differ and each
            // filter stores different values from the raw ones.
            pixels.push_back(static_cast<uint32_t>((x * 37) & 255) << 16 |
                             static_cast<uint32_t>((y * 59) & 255) << 8 | ((x * y) & 255));
        }
    }
    return pixels;
}

TEST(PngImageTest, DecodesEveryRowFilterInRgbAndRgba) {
    for (bool alpha : {false, true}) {
        const std::vector<uint32_t> pixels = gradient(7, 10);
        PngImage image = decodePng(encode(7, 10, pixels, alpha));
        EXPECT_EQ(image.width, 7);
        EXPECT_EQ(image.height, 10);
        EXPECT_EQ(image.pixels, pixels) << (alpha ? "RGBA" : "RGB");
    }
}

TEST(PngImageTest, CountsColoursAndTheLargestShare) {
    // 97 white pixels, two of 0x102030 and one black give 3 colours and a largest share of 97/100.
    std::vector<uint32_t> pixels(100, 0xffffff);
    pixels[3] = 0x102030;
    pixels[4] = 0x102030;
    pixels[50] = 0;
    PngImage image = decodePng(encode(10, 10, pixels, false));
    EXPECT_EQ(distinctColours(image), 3u);
    EXPECT_DOUBLE_EQ(largestColourShare(image), 0.97);
}

TEST(PngImageTest, WhatItWritesReadsBackPixelForPixel) {
    PngImage image;
    image.width = 5;
    image.height = 3;
    // i=0 gives 0xa05f00 and i=1 gives 0xa15d03, so the pixels differ from one another.
    for (uint32_t i = 0; i < 15; ++i) image.pixels.push_back(i * 0x10203u ^ 0xa05f00u);
    const PngImage back = decodePng(encodePng(image));
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, image.pixels);
}

TEST(PngImageTest, TakesRgbRowsInTheirOrderAndLeavesATrailingPartPixelOut) {
    // Eight bytes are two whole pixels plus two bytes, and those last two (0x10, 0x20) make no
    // pixel.
    const std::vector<unsigned char> rgb = {0x01, 0x02, 0x03, 0xff, 0x00, 0x80, 0x10, 0x20};
    const PngImage image = rgbImage(2, 1, rgb);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x010203u, 0xff0080u}));
}

TEST(PngImageTest, RefusesWhatItCannotRead) {
    EXPECT_THROW(decodePng("GIF89a"), std::runtime_error);
    std::string png = encode(4, 4, gradient(4, 4), false);
    EXPECT_THROW(decodePng(png.substr(0, png.size() / 2)), std::runtime_error) << "cut short";
    std::string sixteenBit = png;
    // Offset 24 is the 8-byte signature, the 4-byte length and 4-byte type of IHDR, then width and
    // height (4 each).
    sixteenBit[8 + 8 + 8] = 16;  // the header's bit depth
    EXPECT_THROW(decodePng(sixteenBit), std::runtime_error);
}

}  // namespace
}  // namespace e2e
