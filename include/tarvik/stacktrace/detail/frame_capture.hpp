// tarvik/stacktrace/detail/frame_capture.hpp
//
// The raw operations on frames: capturing the calling thread's return
// addresses and writing raw frames out. Both stack-trace libraries export
// them; in libtarvik_stacktrace_noop they capture and write nothing.
#ifndef TARVIK_STACKTRACE_DETAIL_FRAME_CAPTURE_HPP
#define TARVIK_STACKTRACE_DETAIL_FRAME_CAPTURE_HPP

#include <cstddef>

#include <tarvik/stacktrace/config.hpp>

namespace tarvik::stacktrace::detail {

struct this_thread_frames {
    // this_thread_frames::collect()
    //
    // Stores up to `capacity` return addresses of the calling thread's stack
    // into `buffer`, innermost first, after leaving out the `skip` innermost
    // frames, and returns how many it stored. The innermost frame (index 0 with
    // `skip` 0) lies inside `collect` itself, so a caller that wants its own
    // caller first passes `skip` 2. Entries past the returned count are left
    // untouched; 0 means nothing was captured (also for `capacity` 0 or a
    // `skip` deeper than the stack).
    //
    // Never throws; allocates nothing itself (the walk follows the unwind
    // tables of the loaded objects; on Windows it is the system's
    // RtlCaptureStackBackTrace). Thread-safe: each thread walks its own
    // stack. On 32-bit Windows the system's walk follows the frame-pointer
    // chain: code compiled without frame pointers (-fomit-frame-pointer, the
    // default at -O1 and above) shows fewer frames there, so build with
    // -fno-omit-frame-pointer for complete traces.
    TARVIK_STACKTRACE_DECL static std::size_t collect(const void** buffer, std::size_t capacity,
                                                      std::size_t skip) noexcept;
};

// dump(handle, frames, count), dump(path, frames, count)
//
// Writing raw frames out is not offered on this platform: both forms ignore
// their arguments, create, open and write nothing, and return 0 (frames
// written). Never throw; thread-safe.
TARVIK_STACKTRACE_DECL std::size_t dump(void* handle, const void* const* frames, std::size_t count) noexcept;
TARVIK_STACKTRACE_DECL std::size_t dump(const char* path, const void* const* frames,
                                        std::size_t count) noexcept;

}  // namespace tarvik::stacktrace::detail

#endif  // TARVIK_STACKTRACE_DETAIL_FRAME_CAPTURE_HPP
