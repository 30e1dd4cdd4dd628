// Stack walking through the system's RtlCaptureStackBackTrace. On 64-bit
// Windows it unwinds with the functions' unwind data; on 32-bit Windows it
// follows the frame-pointer chain, so frames of code built without frame
// pointers are missed there.
#include <windows.h>

#include <climits>

#include "../platform.hpp"

namespace tarvik::stacktrace::platform {
namespace {

// Whether the system's walk leaves out the frame of its own caller. Its first
// frame is documented to be the caller's; some 32-bit implementations without
// a frame of their own start one frame further out. Asked once: the walk
// from here either returns an address inside this function or the address
// this function returns to.
__attribute__((noinline)) bool walk_omits_its_caller() noexcept {
    void* first = nullptr;
    const USHORT count = ::RtlCaptureStackBackTrace(0, 1, &first, nullptr);
    const void* return_address = __builtin_extract_return_addr(__builtin_return_address(0));
    asm volatile("" ::: "memory");  // keeps this frame whole: no tail call
    return count == 1 && first == return_address;
}

}  // namespace

// Kept out of line so that the walk's first frame is this function and the
// caller's skip arithmetic holds.
__attribute__((noinline)) std::size_t capture_frames(const void** buffer, std::size_t capacity,
                                                     std::size_t skip) noexcept {
    if (capacity == 0) return 0;
    static const bool omits_caller = walk_omits_its_caller();
    if (omits_caller && skip != 0) --skip;
    // The system takes 32-bit counts: a skip beyond them is deeper than any
    // stack, a capacity beyond them more than any stack holds.
    if (skip > ULONG_MAX) return 0;
    const ULONG frames_to_capture = capacity > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(capacity);
    const USHORT stored = ::RtlCaptureStackBackTrace(static_cast<ULONG>(skip), frames_to_capture,
                                                     const_cast<void**>(buffer), nullptr);
    asm volatile("" ::: "memory");  // keeps this frame whole: no tail call
    return stored;
}

}  // namespace tarvik::stacktrace::platform
