// The stack the calling thread runs on, as its information block describes
// it, and running a function on another stack. The system checks stack
// faults and unwound frames against those words, and a context switch
// exchanges them, so a guarded call keeps the ones it started with and puts
// them back when a fault ends its run on another stack.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_WIN32_THREAD_STACK_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_WIN32_THREAD_STACK_HPP

#include <windows.h>

#include <cstdint>

namespace tarvik::monitor_platform {

// The thread's stack words, with the head of the frame-based handler chain
// (used on 32-bit Windows only, kept on both) and the fiber data, which a
// context switch exchanges too.
struct stack_words {
    _EXCEPTION_REGISTRATION_RECORD* handler_chain;
    void* base;
    void* limit;
    void* deallocation;
    void* fiber_data;

    static stack_words current() noexcept;
    void make_current() const noexcept;
};

// The top of the stack the calling thread runs on.
std::uintptr_t current_stack_base() noexcept;

// Calls `function(argument)` on the stack [bottom, top) (its pointer set to
// `top` rounded down to 16 bytes), with the thread's stack bounds moved there
// for the call, and returns its result, back on the caller's stack with the
// bounds put back. The function must not throw.
int call_on_stack(int (*function)(void*), void* argument, char* bottom, char* top) noexcept;

}  // namespace tarvik::monitor_platform

#endif
