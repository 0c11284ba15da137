#include "platform/cefhx/system_metrics.h"

namespace cefhx {
namespace {

constexpr int kCaptionHeight = 23;
constexpr int kFixedFrame = 3;
// A program window's client area is its whole X window: the decorations of a window that has
// them are the window manager's, around it, and a frame-less one has none. So a window's
// region, which the program places by the sizing frame, starts at the window's corner.
constexpr int kSizingFrame = 0;

}  // namespace

int systemMetric(int index, const MetricsScreen& s) {
    switch (index) {
        case 0:   // screen width
        case 78:  // virtual screen width
            return s.width;
        case 1:   // screen height
        case 79:  // virtual screen height
            return s.height;
        case 16:  // full-screen client width: the work area's
            return s.workWidth;
        case 17:  // full-screen client height: the work area's less a caption
            return s.workHeight - kCaptionHeight;
        case 4:  // caption height
            return kCaptionHeight;
        case 5:  // border width and height
        case 6:
            return 1;
        case 7:  // fixed frame
        case 8:
            return kFixedFrame;
        case 32:  // sizing frame
        case 33:
            return kSizingFrame;
        case 61:  // a maximised window: the work area
            return s.workWidth + 2 * kSizingFrame;
        case 62:
            return s.workHeight + 2 * kSizingFrame;
        case 80:  // monitors
            return 1;
        default:
            return 0;
    }
}

}  // namespace cefhx
