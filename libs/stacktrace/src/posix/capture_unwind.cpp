// Stack walking through the unwinder of the C++ runtime, which follows the
// call-frame information of every loaded object (frame pointers not needed).
#include <unwind.h>

#include "../platform.hpp"

namespace tarvik::stacktrace::platform {
namespace {

struct walk_state {
    const void** buffer;
    std::size_t capacity;
    std::size_t skip;    // frames still to leave out
    std::size_t stored;  // frames written so far
};

_Unwind_Reason_Code store_frame(_Unwind_Context* context, void* argument) {
    auto& state = *static_cast<walk_state*>(argument);
    if (state.skip != 0) {
        --state.skip;
        return _URC_NO_REASON;
    }
    if (state.stored == state.capacity) return _URC_END_OF_STACK;
    const auto ip = _Unwind_GetIP(context);
    if (ip == 0) return _URC_END_OF_STACK;  // the outermost frame has no caller
    state.buffer[state.stored++] = reinterpret_cast<const void*>(ip);
    return state.stored == state.capacity ? _URC_END_OF_STACK : _URC_NO_REASON;
}

}  // namespace

// Kept out of line so that the unwinder's first frame is this function and
// the caller's skip arithmetic holds.
__attribute__((noinline)) std::size_t capture_frames(const void** buffer, std::size_t capacity,
                                                     std::size_t skip) noexcept {
    if (capacity == 0) return 0;
    walk_state state{buffer, capacity, skip, 0};
    _Unwind_Backtrace(&store_frame, &state);
    return state.stored;
}

}  // namespace tarvik::stacktrace::platform
