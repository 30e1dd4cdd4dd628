// The stack-trace interface for programs that must not depend on a stack
// walker or symboliser: every operation answers empty or 0 and calls no
// operating-system service.
#include <tarvik/stacktrace.hpp>

namespace tarvik::stacktrace {
namespace detail {

std::size_t this_thread_frames::collect(const void**, std::size_t, std::size_t) noexcept {
    return 0;
}

std::string to_string(const frame*, std::size_t) { return std::string(); }

}  // namespace detail

std::string frame::name() const { return std::string(); }

std::string frame::source_file() const { return std::string(); }

std::size_t frame::source_line() const { return 0; }

std::string to_string(const frame&) { return std::string(); }

}  // namespace tarvik::stacktrace
