// Icon files (".ico") as the tray and the browser host's windows show them. The file comes from
// the installation folder and is read as outside input: every count, size and offset is checked
// against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/shared/expected.h"

namespace platform {

// An icon's pixels, row by row from the top, each 0xAARRGGBB.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

// Every image of an icon file that is a plain bitmap, in the file's order, up to the first
// kMaxIconImages of them: 32 bits with alpha, 24 bits, or 8, 4 or 1 bits with a palette, each
// with its transparency mask, at most 256 pixels a side. Images that are damaged or of another
// kind are left out; a damaged file gives none. (A file's entries may all name the same image:
// the cap bounds what a small file can make of it.)
std::vector<IconImage> decodeIconImages(const std::string& bytes);
inline constexpr size_t kMaxIconImages = 16;

// The largest of the images (the first of equal ones), nothing when there is none.
std::optional<IconImage> largestIcon(std::vector<IconImage> images);

// The images of the file at path ("\" read as "/"); an error naming the file when it cannot be
// read, is larger than kMaxIconFileBytes or holds no image that can be read.
morvick::Expected<std::vector<IconImage>> readIconFile(const std::string& path);
inline constexpr size_t kMaxIconFileBytes = 1u << 20;

// A plain round icon, for a file that is missing or cannot be read.
IconImage fallbackIcon(int size);

// The image scaled (nearest pixel) to width x height.
IconImage scaleIcon(const IconImage& image, int width, int height);

}  // namespace platform
