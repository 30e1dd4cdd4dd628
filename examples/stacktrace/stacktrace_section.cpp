// Stack traces: the showcase captures its own stack and prints it with
// function names, and files and lines where debug information has them.
#include <tarvik/stacktrace.hpp>

#include "showcase_section.hpp"

namespace {

namespace st = tarvik::stacktrace;

__attribute__((noinline)) void print_where_we_are(std::ostream& out) {
    const st::stacktrace trace = st::stacktrace::current();
    out << "captured " << trace.size() << " frames:\n" << trace;
    if (!trace.empty()) {
        const st::stacktrace::frame& here = trace[0];
        out << "innermost frame: " << here.name() << ", line " << here.source_line() << " of "
            << here.source_file() << '\n';
    }
}

}  // namespace

SHOWCASE_SECTION(41, "stack traces") { print_where_we_are(out); }
