// Capture of the calling thread's frames.
#include <tarvik/stacktrace/detail/frame_capture.hpp>

#include <cstdint>

#include "platform.hpp"

namespace tarvik::stacktrace::detail {

std::size_t this_thread_frames::collect(const void** buffer, std::size_t capacity,
                                        std::size_t skip) noexcept {
    // The walk starts inside capture_frames; leaving that one frame out makes
    // index 0 the frame of collect, as callers count their skip from here.
    // The largest skip stays as it is rather than wrapping to 0: no stack is
    // that deep either way.
    const std::size_t walk_skip = skip == SIZE_MAX ? skip : skip + 1;
    const std::size_t stored = platform::capture_frames(buffer, capacity, walk_skip);
    // Keeps this frame on the stack: a tail call would let the walk miss it.
    asm volatile("" ::: "memory");
    return stored;
}

}  // namespace tarvik::stacktrace::detail
