// Calling a function on another stack.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_WIN32_STACK_SWITCH_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_WIN32_STACK_SWITCH_HPP

extern "C" {

// Calls `function(argument)` with the stack pointer set to `stack_top`
// (rounded down to 16 bytes) and returns its result, back on the caller's
// stack. The function must not throw.
int tarvik_monitor_call_on_stack(int (*function)(void*), void* argument, void* stack_top) noexcept;
}

namespace tarvik::monitor_platform {

inline int call_on_stack(int (*function)(void*), void* argument, void* stack_top) noexcept {
    return tarvik_monitor_call_on_stack(function, argument, stack_top);
}

}  // namespace tarvik::monitor_platform

#endif
