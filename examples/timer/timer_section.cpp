// CPU timers: a measured stretch of work rendered through the format language.
#include <tarvik/timer.hpp>

#include <cmath>

#include "showcase_section.hpp"

SHOWCASE_SECTION(12, "CPU timers (tarvik::timer)") {
    using namespace tarvik::timer;
    // Starts timing at construction.
    cpu_timer t;
    // Volatile, so the loop's work cannot be optimised away.
    volatile double sink = 0;
    for (int i = 1; i < 3000000; ++i) sink = sink + std::sqrt(static_cast<double>(i));
    t.stop();
    // Stopped above, so both formats report the same measurement.
    out << "default format:" << t.format();
    out << "custom format: " << t.format(3, "%t s of CPU in %w s of wall time (%p%)") << '\n';
    {
        // Prints to `out` with 4 decimal places when destroyed at the closing brace.
        auto_cpu_timer scoped(out, 4, "auto_cpu_timer at scope end: %ws wall\n");
        for (int i = 1; i < 1000000; ++i) sink = sink + std::sqrt(static_cast<double>(i));
    }
}
