/*
 * Builds a _NET_WM_ICON value from an icon file's images: each image contributes its width, its
 * height and then its pixels, and images follow in file order. loadProgramIcon reads the file from
 * the given folder and gives an empty value, after a line on standard error, when reading fails.
 */
#include "platform/cefhx/program_icon.h"

#include <cstdio>

namespace cefhx {

std::vector<unsigned long> netWmIcon(const std::vector<platform::IconImage>& images) {
    std::vector<unsigned long> value;
    for (const platform::IconImage& image : images) {
        value.push_back(static_cast<unsigned long>(image.width));
        value.push_back(static_cast<unsigned long>(image.height));
        value.insert(value.end(), image.argb.begin(), image.argb.end());
    }
    return value;
}

std::vector<unsigned long> loadProgramIcon(const std::string& folder) {
    morvick::Expected<std::vector<platform::IconImage>> images =
        platform::readIconFile(folder + "/" + kProgramIconFile);
    if (!images) {
        std::fprintf(stderr, "cefhx: %s; the windows keep the browser's icon\n",
                     images.error().c_str());
        return {};
    }
    return netWmIcon(*images);
}

}  // namespace cefhx
