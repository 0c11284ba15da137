// Icon files come from the installation folder (the tray's icon, the program windows' icon):
// decoding any bytes must stay inside them, and every image must hold its pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/shared/icon_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<platform::IconImage> images = platform::decodeIconImages(bytes);
    for (const platform::IconImage& image : images) {
        if (image.width <= 0 || image.height <= 0 ||
            image.argb.size() != static_cast<size_t>(image.width) * image.height) {
            std::abort();
        }
    }
    if (auto largest = platform::largestIcon(std::move(images))) {
        platform::IconImage scaled = platform::scaleIcon(*largest, 24, 24);
        if (scaled.argb.size() != 24u * 24u) std::abort();
    }
    return 0;
}
