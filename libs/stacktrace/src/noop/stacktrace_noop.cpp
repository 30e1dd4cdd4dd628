// The stack-trace interface for programs that must not depend on a stack
// walker or symboliser: every operation answers empty or 0 and calls no
// operating-system service.
#include <tarvik/stacktrace.hpp>

namespace tarvik::stacktrace {
namespace detail {

std::size_t this_thread_frames::collect(const void**, std::size_t, std::size_t) noexcept { return 0; }

std::string to_string(const frame*, std::size_t) { return std::string(); }

}  // namespace detail

std::string frame::name() const { return std::string(); }

std::string frame::source_file() const { return std::string(); }

std::size_t frame::source_line() const { return 0; }

std::string to_string(const frame&) { return std::string(); }

}  // namespace tarvik::stacktrace

namespace tarvik::stacktrace::detail {

std::vector<stacktrace::frame> resolve_frames(const void* const*, std::size_t, bool) {
    return std::vector<stacktrace::frame>();
}

}  // namespace tarvik::stacktrace::detail

std::size_t tarvik_stacktrace_render_frames(const void* const*, std::size_t, int, char* out,
                                            std::size_t capacity) noexcept {
    if (capacity != 0) out[0] = '\0';
    return 0;
}
