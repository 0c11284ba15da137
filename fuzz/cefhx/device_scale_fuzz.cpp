// The display's resource database is any X client's to write. Whatever it holds, the scale is a
// finite number from a quarter to ten, never zero, so no size divided or multiplied by it
// overflows or vanishes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/shared/device_scale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const double scale = platform::deviceScaleFromResources(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (!std::isfinite(scale) || scale < 0.25 || scale > 10) std::abort();
    return 0;
}
