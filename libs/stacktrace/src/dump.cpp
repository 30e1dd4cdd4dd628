// Raw frames are not written out on this platform, by either library: there
// is no dump file format, and the handle or path is never touched.
#include <tarvik/stacktrace/detail/frame_capture.hpp>

namespace tarvik::stacktrace::detail {

std::size_t dump(void*, const void* const*, std::size_t) noexcept { return 0; }

std::size_t dump(const char*, const void* const*, std::size_t) noexcept { return 0; }

}  // namespace tarvik::stacktrace::detail
