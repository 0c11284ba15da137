// System metrics by the Windows index numbers the program asks for, answered for the screen the
// host presents (the headless screen, or the X display's), in the program's pixels.
#pragma once

namespace cefhx {

struct MetricsScreen {
    int width = 0;
    int height = 0;
    // The area the window manager leaves to windows (its panels and task bars excluded).
    int workWidth = 0;
    int workHeight = 0;
};

// 0 for an index the host does not know.
int systemMetric(int index, const MetricsScreen& screen);

}  // namespace cefhx
