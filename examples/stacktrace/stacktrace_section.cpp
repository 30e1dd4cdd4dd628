// Stack traces: the showcase captures its own stack and prints it with
// function names, and files and lines where debug information has them.
#include <tarvik/stacktrace.hpp>

#include "showcase_section.hpp"

namespace {

namespace st = tarvik::stacktrace;

__attribute__((noinline)) void print_where_we_are(std::ostream& out) {
    st::frame frames[16];
    // Skip 1: leave out collect itself, so the trace starts here.
    const std::size_t count = st::detail::this_thread_frames::collect(&frames[0].address, 16, 1);
    out << "captured " << count << " frames:\n" << st::detail::to_string(frames, count);
    out << "innermost frame alone: " << st::to_string(frames[0]) << '\n';
}

}  // namespace

SHOWCASE_SECTION(41, "stack traces") {
    print_where_we_are(out);
}
